/*
 * Records the accessibility events Qt sends, for tests that run without a screen reader. The
 * constructor installs the static record handler and keeps the one it replaces, points current_ at
 * itself and switches the platform's accessibility on. The handler turns each event into a record
 * while its object still exists. The destructor switches accessibility off, puts the previous
 * handler back and clears current_.
 */
#include "support/accessibility_probe.h"

// The platform's accessibility switch is Qt's platform API; Qt's own accessibility tests turn it on the same way.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

namespace da::testing {

namespace {

QPlatformAccessibility* platform_accessibility()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    // Without a platform integration there is nothing to switch, and the caller treats the null
    // result as no accessibility.
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

AccessibilityProbe* AccessibilityProbe::current_ = nullptr;

AccessibilityProbe::AccessibilityProbe()
{
    // record is static and can reach the probe only through current_, so current_ is set before
    // the handler is installed.
    current_ = this;
    previous_ = QAccessible::installUpdateHandler(&AccessibilityProbe::record);
    QPlatformAccessibility* platform = platform_accessibility();
    if (!platform)
        ADD_FAILURE() << "the platform has no accessibility";
    else
        platform->setActive(true);
}

AccessibilityProbe::~AccessibilityProbe()
{
    // The order reverses the constructor's: accessibility goes off first, then the previous
    // handler returns.
    if (QPlatformAccessibility* platform = platform_accessibility()) platform->setActive(false);
    QAccessible::installUpdateHandler(previous_);
    current_ = nullptr;
}

std::vector<AccessibleEventRecord> AccessibilityProbe::focus_events() const
{
    std::vector<AccessibleEventRecord> found;
    for (const AccessibleEventRecord& event : events_) {
        if (event.type == QAccessible::Focus) found.push_back(event);
    }
    return found;
}

void AccessibilityProbe::record(QAccessibleEvent* event)
{
    if (!current_) return;
    // The role defaults to NoRole and the texts to empty, for events without a valid interface.
    AccessibleEventRecord record{event->type(), QAccessible::NoRole, {}, {}, {}};
    if (QObject* object = event->object()) record.class_name = QString::fromLatin1(object->metaObject()->className());
    // Role, name and description are read now because the interface may be gone by the time the
    // test reads the record.
    if (QAccessibleInterface* iface = event->accessibleInterface(); iface && iface->isValid()) {
        record.role = iface->role();
        record.name = iface->text(QAccessible::Name);
        record.description = iface->text(QAccessible::Description);
    }
    current_->events_.push_back(std::move(record));
}

} // namespace da::testing
