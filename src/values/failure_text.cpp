/*
 * Turns failures into message text: an exception becomes its description, a path becomes a
 * direction-isolated run, and there is a fixed out-of-memory message.
 */
#include "values/failure_text.h"

#include <new>
#include <stdexcept>

namespace da {

QString describe_exception(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // This clause comes before std::exception, which bad_alloc derives from, so it is not
        // described by what().
        return QStringLiteral("not enough memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString isolated(const QString& path)
{
    return QChar(0x2068) + path + QChar(0x2069);
}

QString out_of_memory_text()
{
    return QStringLiteral("حافظه کافی نیست؛ کار انجام نشد.");
}

} // namespace da
