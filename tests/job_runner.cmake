# The job runner that keeps long work off the window's thread, with its inline form for tests.
tallowmere_gui_test(JobRunnerTest JobRunnerTest.cpp)
