# The photo preview: safe opening, decoder choice and helper messages (plain), and the loader
# with its decoders and the helper process (Qt, offscreen).
tallowmere_engine_test(PreviewEngineTest PreviewEngineTest.cpp)

tallowmere_gui_test(PreviewLoaderTest PreviewLoaderTest.cpp)
if(TARGET PreviewLoaderTest)
  add_executable(FakeDecodeHelper support/FakeDecodeHelper.cpp)
  target_link_libraries(FakeDecodeHelper PRIVATE tallowmere_engine)
  add_dependencies(PreviewLoaderTest tallowmere-decode FakeDecodeHelper)
  target_compile_definitions(PreviewLoaderTest PRIVATE
    TALLOWMERE_DECODE_HELPER="$<TARGET_FILE:tallowmere-decode>"
    TALLOWMERE_FAKE_HELPER="$<TARGET_FILE:FakeDecodeHelper>")
endif()
