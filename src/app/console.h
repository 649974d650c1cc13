#pragma once

// The one sink for diagnostic lines. The program writes them to standard output; tests read them back.

#include <QString>
#include <QStringList>

namespace da {

class Console
{
public:
    virtual ~Console() = default;
    virtual void line(const QString& text) = 0;
};

class StdoutConsole : public Console
{
public:
    void line(const QString& text) override;
};

// Keeps every line; for tests and for callers that want to look before they print.
class RecordingConsole : public Console
{
public:
    void line(const QString& text) override { lines_ << text; }
    const QStringList& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
};

} // namespace da
