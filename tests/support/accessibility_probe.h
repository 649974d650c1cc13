#pragma once

// What a screen reader would be told, headless: Qt sends accessibility events only once the platform says an
// assistive technology listens, which the offscreen platform never does on its own. The probe switches that on,
// records every event through QAccessible::installUpdateHandler and switches it off again when it goes.

#include <QAccessible>
#include <QString>

#include <vector>

namespace da::testing {

// One recorded event, resolved when it was sent (the object it names may be gone when the test reads it).
struct AccessibleEventRecord
{
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QString description;
    QString class_name; // of the object the event names
};

class AccessibilityProbe
{
public:
    AccessibilityProbe();
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    const std::vector<AccessibleEventRecord>& events() const { return events_; }
    // The Focus events only, in order.
    std::vector<AccessibleEventRecord> focus_events() const;
    void clear() { events_.clear(); }

private:
    static void record(QAccessibleEvent* event);
    static AccessibilityProbe* current_;
    std::vector<AccessibleEventRecord> events_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace da::testing
