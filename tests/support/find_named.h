#pragma once

// Finding widgets and actions by objectName, so that tests do not depend on where a widget stands.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace da::testing {

// The one child of `parent` of type T named `name`; a test failure (and nullptr) when there is none.
template <typename T> T* find_named(const QObject* parent, const QString& name)
{
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found) ADD_FAILURE() << "no child named " << name.toStdString();
    return found;
}

} // namespace da::testing
