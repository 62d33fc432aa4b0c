#pragma once

#include <QStringList>

// The gallery scenes of the window chrome, fields, rows and small views.
namespace ChromeScenes
{
// Their names; calling this also links the scenes into a program.
QStringList names();
} // namespace ChromeScenes
