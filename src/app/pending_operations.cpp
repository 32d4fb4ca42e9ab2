// Operations of the application object that are not built yet; each moves to its own
// file when its subsystem is built.
#include "app/app.h"

bool App::_About_Action() { return true; }
bool App::_FileOpenFile_Action() { return false; }
bool App::_FileOpenFolder_Action() { return false; }
bool App::_HelpHelp_Action() { return false; }
bool App::_Preferences_Action() { return true; }
bool App::GetPathExiftool(const QString &) { return false; }
bool App::GetPathFfmpeg(const QString &) { return false; }
bool App::GetPathLibraw(const QString &) { return false; }
