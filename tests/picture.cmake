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
# How well similar photos are found: variants (copies, conversions, re-encodes, sizes, turns, crops,
# colour changes) of the photographs that mate-backgrounds ships, made at test time in the build
# folder and scanned with tallowmere-scan; each kind's recall must reach its bar, and no two
# different photos may share a group (the nearest of them join only at 80 %, a radius of 12 bits
# where the default is 6).
if(TARGET tallowmere-decode)
  add_test(NAME SimilarPhotoQuality
           COMMAND ${PROJECT_SOURCE_DIR}/tools/similar-quality.sh --build ${PROJECT_BINARY_DIR}
                   --work ${CMAKE_CURRENT_BINARY_DIR}/similar-quality --check --precision 1
                   /usr/share/backgrounds/mate/nature)
  set_tests_properties(SimilarPhotoQuality PROPERTIES ENVIRONMENT "${TALLOWMERE_TEST_HOMES}" TIMEOUT 900)
endif()
