# The plain engine basics: texts of sizes and durations, names, the settings file, formats,
# search roots and options, clock and stop prompt, the list text and the safe open of a listed file.
tallowmere_engine_test(FormattingTest FormattingTest.cpp)
tallowmere_engine_test(NameAndTextTest NameAndTextTest.cpp)
tallowmere_engine_test(IniFileTest IniFileTest.cpp)
tallowmere_engine_test(SearchRootsTest SearchRootsTest.cpp)
tallowmere_engine_test(ScanBasicsTest ScanBasicsTest.cpp)
