#pragma once
// The file operations of Step 3 in one include, for the window.
//
// Every operation takes the file as the scan listed it (ScannedFile: path, size, time, identity)
// and gives back a FileOutcome; batches give one per file and go on after a failure. Before a file
// is touched it is reached by a walk from "/" that follows no link, opened inside its folder with
// O_NOFOLLOW and checked: a regular file of the scanned size (and, before a removal, identity and
// time). Nothing ever replaces an existing name: copies are created with O_EXCL, renames use
// RENAME_NOREPLACE (or link + unlink).
//
//   delete       SendToRecycleBin / SendFilesToTrash (Trash.h: freedesktop.org Trash folders)
//                DeleteFilePermanently / DeleteFilesPermanently (refuses read-only files)
//   copy, move   CopyFileToFolder / CopyFilesToFolder, MoveFileToFolder / MoveFilesToFolder
//   rename       RenamedFileName, RenameFile (the new name stays in the file's folder)
//   recheck      MatchScan: before a removal, a file only touched since the scan is compared again
//   names        MakeUniqueFileName, NumberedFileName
//   export       BuildDuplicateListText (names quoted by QuotedPath), WriteDuplicateListFile
//                (WriteFileAtomically: a complete file or the earlier one)
//   progress     JobObserver: progress 0..100, Yield, stop request

#include "fileops/DeleteFile.h"
#include "fileops/DuplicateListText.h"
#include "fileops/FileBatch.h"
#include "fileops/FileOutcome.h"
#include "fileops/FileTransfer.h"
#include "fileops/JobObserver.h"
#include "fileops/RenameFile.h"
#include "fileops/ScanMatch.h"
#include "fileops/Trash.h"
#include "fileops/UniqueFileName.h"
