# The scan engine's walk, size ordering, comparison and the order the groups are shown in, and
# the command-line scanner.
tallowmere_engine_test(SizeOrderingTest SizeOrderingTest.cpp)
tallowmere_engine_test(DuplicateOrderTest DuplicateOrderTest.cpp)
tallowmere_engine_test(FileCollectionTest FileCollectionTest.cpp)
tallowmere_engine_test(DuplicateComparisonTest DuplicateComparisonTest.cpp)
tallowmere_engine_test(RunScanTest RunScanTest.cpp)
tallowmere_engine_test(ScanCommandLineTest ScanCommandLineTest.cpp ${PROJECT_SOURCE_DIR}/app/ScanCommandLine.cpp
                       ${PROJECT_SOURCE_DIR}/app/OutputText.cpp)
add_dependencies(ScanCommandLineTest tallowmere-scan)
target_compile_definitions(ScanCommandLineTest PRIVATE TALLOWMERE_SCAN_EXE="$<TARGET_FILE:tallowmere-scan>")
# Folders the scanner accepts and output that fails aloud and cannot be misread.
tallowmere_engine_test(ScannerOutputTest ScannerOutputTest.cpp)
add_dependencies(ScannerOutputTest tallowmere-scan)
target_compile_definitions(ScannerOutputTest PRIVATE TALLOWMERE_SCAN_EXE="$<TARGET_FILE:tallowmere-scan>")
# Files and folders that change under the scan, and a tree that changes while scans run.
tallowmere_engine_test(ChangingTreeTest ChangingTreeTest.cpp)
