# Step 3's file commands: delete, copy, move, rename, export, open folder, and their dialogs.
tallowmere_gui_test(FileCommandsTest FileCommandsTest.cpp support/ScriptedFileCommands.h)
tallowmere_gui_test(FileCommandDialogsTest FileCommandDialogsTest.cpp)
