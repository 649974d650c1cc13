#pragma once

#include <QString>

#include <stdexcept>

namespace da {

// A text that should name a colour but does not.
class ColorError : public std::runtime_error
{
public:
    explicit ColorError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// A chart that cannot be drawn or written (bad values, an unwritable file).
class ChartError : public std::runtime_error
{
public:
    explicit ChartError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace da
