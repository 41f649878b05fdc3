#pragma once
// Finds a control of a window by its object name, the way tests and benchmarks reach the
// controls that the window keeps to itself. A missing control ends the run at once.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tallowmere::testing {

template <typename T>
T* Child(const QObject& root, const char* name)
{
    T* child = root.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control named %s", name);
    return child;
}

}  // namespace tallowmere::testing
