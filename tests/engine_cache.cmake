# The memory of what scans read: the store, its folder, and the digests it keeps.
tallowmere_engine_test(ContentStoreTest ContentStoreTest.cpp)
target_link_libraries(ContentStoreTest PRIVATE SQLite::SQLite3)
tallowmere_engine_test(ScanMemoryTest ScanMemoryTest.cpp)
