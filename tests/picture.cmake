# Pictures: the EXIF reader (plain, fuzzed under the sanitizers) and the pool of decoder helpers,
# with the real helper and a misbehaving stand-in (built with the preview's tests).
tallowmere_engine_test(ExifReaderTest ExifReaderTest.cpp)
if(TARGET tallowmere-decode)
  tallowmere_engine_test(DecoderPoolTest DecoderPoolTest.cpp)
  add_dependencies(DecoderPoolTest tallowmere-decode FakeDecodeHelper)
  target_compile_definitions(DecoderPoolTest PRIVATE
    TALLOWMERE_DECODE_HELPER="$<TARGET_FILE:tallowmere-decode>"
    TALLOWMERE_FAKE_HELPER="$<TARGET_FILE:FakeDecodeHelper>")
endif()
# Similar photos through the real helper (copies made with ImageMagick and heif-enc) and the
# stand-in (a helper killed mid-fingerprint).
if(TARGET tallowmere-decode)
  tallowmere_engine_test(SimilarPhotoSearchTest SimilarPhotoSearchTest.cpp)
  add_dependencies(SimilarPhotoSearchTest tallowmere-decode FakeDecodeHelper)
  target_compile_definitions(SimilarPhotoSearchTest PRIVATE
    TALLOWMERE_DECODE_HELPER="$<TARGET_FILE:tallowmere-decode>"
    TALLOWMERE_FAKE_HELPER="$<TARGET_FILE:FakeDecodeHelper>")
endif()
# Similar-photo scans that remember fingerprints between scans, through the real helper, the real
# store and the command-line scanner.
if(TARGET tallowmere-decode)
  tallowmere_engine_test(SimilarScanMemoryTest SimilarScanMemoryTest.cpp)
  add_dependencies(SimilarScanMemoryTest tallowmere-decode tallowmere-scan)
  target_compile_definitions(SimilarScanMemoryTest PRIVATE
    TALLOWMERE_DECODE_HELPER="$<TARGET_FILE:tallowmere-decode>"
    TALLOWMERE_SCAN_EXE="$<TARGET_FILE:tallowmere-scan>")
endif()
