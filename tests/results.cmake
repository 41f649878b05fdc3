# Step 3's results list: the plain store and the table model over it.
tallowmere_engine_test(ResultStoreTest ResultStoreTest.cpp)
tallowmere_gui_test(ResultTableModelTest ResultTableModelTest.cpp)
tallowmere_engine_test(KeepTest KeepTest.cpp)
