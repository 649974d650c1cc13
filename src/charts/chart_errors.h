#pragma once

#include <QString>

#include <stdexcept>

namespace da {

// A chart that cannot be drawn or written (bad values, an unwritable file).
class ChartError : public std::runtime_error
{
public:
    explicit ChartError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace da
