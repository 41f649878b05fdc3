# The file operations: Trash, permanent delete, copy, move, rename, batches and the exported list.
tallowmere_engine_test(TrashTest TrashTest.cpp)
tallowmere_engine_test(FileOperationsTest FileOperationsTest.cpp)
tallowmere_engine_test(FileTransferTest FileTransferTest.cpp)
tallowmere_engine_test(DuplicateListExportTest DuplicateListExportTest.cpp)
