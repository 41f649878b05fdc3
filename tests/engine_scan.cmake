# The scan engine's walk, size ordering and comparison, and the command-line scanner.
tallowmere_engine_test(SizeOrderingTest SizeOrderingTest.cpp)
tallowmere_engine_test(FileCollectionTest FileCollectionTest.cpp)
tallowmere_engine_test(DuplicateComparisonTest DuplicateComparisonTest.cpp)
tallowmere_engine_test(RunScanTest RunScanTest.cpp)
tallowmere_engine_test(ScanCommandLineTest ScanCommandLineTest.cpp ${PROJECT_SOURCE_DIR}/app/ScanCommandLine.cpp)
add_dependencies(ScanCommandLineTest tallowmere-scan)
target_compile_definitions(ScanCommandLineTest PRIVATE TALLOWMERE_SCAN_EXE="$<TARGET_FILE:tallowmere-scan>")
