# Step 1 of the main window and the formats and settings dialogs, driven through their widgets.
tallowmere_gui_test(Step1PanelTest Step1PanelTest.cpp)
tallowmere_gui_test(FormatsDialogTest FormatsDialogTest.cpp)
tallowmere_gui_test(SettingsDialogTest SettingsDialogTest.cpp)
