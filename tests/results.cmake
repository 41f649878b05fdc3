# Step 3's results list: its order, the plain store, and the table model over it.
tallowmere_engine_test(ResultOrderTest ResultOrderTest.cpp)
tallowmere_engine_test(ResultStoreTest ResultStoreTest.cpp)
tallowmere_gui_test(ResultTableModelTest ResultTableModelTest.cpp)
