#include "app/long_work.h"

#include "app/prompts.h"

#include "values/atomic_file.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <exception>

namespace da {

namespace {

int works_under_way = 0;

constexpr int bar_steps = 1000;

// One worker thread that stays: the memory it allocated and freed stays at hand for the next work, where a new
// thread would fault in fresh pages for every large list.
QThreadPool& worker()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

} // namespace

// The dialog of a long work: what is being done, a bar, and the cancel button. Closing it (Esc, the close button)
// cancels too; it stays until the work has stopped, so that the windows behind it stay out of reach.
class ProgressDialog : public QDialog
{
public:
    ProgressDialog(QWidget* parent, const QString& title, Progress& progress) : QDialog(parent), progress_(progress)
    {
        setObjectName(QStringLiteral("progress_dialog"));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        auto* column = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("%1؛ لطفاً صبر کنید…").arg(title), this);
        column->addWidget(label);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("work_progress"));
        bar_->setRange(0, bar_steps);
        bar_->setMinimumWidth(320);
        column->addWidget(bar_);
        cancel_ = new QPushButton(QStringLiteral("لغو"), this);
        cancel_->setObjectName(QStringLiteral("cancel_work"));
        cancel_->setDefault(true);
        connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(cancel_);
        column->addLayout(row);
    }

    void show_fraction() { bar_->setValue(static_cast<int>(std::lround(progress_.fraction() * bar_steps))); }

    void reject() override
    {
        progress_.cancel();
        cancel_->setEnabled(false);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    Progress& progress_;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

LongWork::LongWork(Prompts& prompts, QWidget* parent, const QString& title)
    : prompts_(prompts), parent_(parent), title_(title)
{
}

LongWork::~LongWork()
{
    if (!begun_) return;
    --works_under_way;
    ticker_.reset();
    delete dialog_.data();
}

bool LongWork::under_way()
{
    return works_under_way > 0;
}

void LongWork::begin()
{
    if (begun_) return;
    begun_ = true;
    ++works_under_way;
    clock_.start();
    dialog_ = new ProgressDialog(parent_ ? parent_->window() : nullptr, title_, progress_);
    // Wakes the waiting loop now and then: the bar follows the work, and the dialog appears when it is due.
    ticker_ = std::make_unique<QTimer>();
    ticker_->setInterval(100);
    QObject::connect(ticker_.get(), &QTimer::timeout, ticker_.get(), [this] {
        if (!dialog_) return;
        if (!dialog_->isVisible() && clock_.elapsed() >= dialog_delay_ms) show_dialog();
        dialog_->show_fraction();
    });
    ticker_->start();
    prompts_.long_work_begun(progress_, *dialog_);
}

void LongWork::show_dialog()
{
    if (!dialog_ || dialog_->isVisible()) return;
    dialog_->show_fraction();
    dialog_->show();
}

void LongWork::handle_events(bool wait)
{
    // Until the dialog stands over the windows, the user's input waits: the window repaints, but nothing starts.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (!dialog_ || !dialog_->isVisible()) flags |= QEventLoop::ExcludeUserInputEvents;
    if (wait) flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

void LongWork::run_on_worker(const std::function<void(Progress&)>& work)
{
    begin();
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    worker().start([&] {
        try {
            // Every work begins with a check: a cancel that came first stops it before anything is done.
            progress_.check(0.0);
            work(progress_);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        // Wakes this thread's loop; the application outlives every work.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!finished.load())
        handle_events(true);
    if (progress_.cancelled()) throw Cancelled();
    if (failure) std::rethrow_exception(failure);
}

void save_in_background(Prompts& prompts, QWidget* parent, const QString& path,
                        const std::function<void(AtomicFileWriter&, Progress&)>& write)
{
    AtomicFileWriter writer(path);
    run_long_work(prompts, parent, saving_title(), [&](Progress& progress) {
        write(writer, progress);
        writer.flush();
    });
    writer.commit();
}

QString loading_title()
{
    return QStringLiteral("بارگذاری داده‌ها");
}

QString importing_title()
{
    return QStringLiteral("وارد کردن داده‌ها");
}

QString saving_title()
{
    return QStringLiteral("ذخیره فایل");
}

QString computing_title()
{
    return QStringLiteral("محاسبه تحلیل‌های آماری");
}

QString report_title()
{
    return QStringLiteral("ساختن گزارش");
}

QString pasting_title()
{
    return QStringLiteral("چسباندن داده‌ها");
}

QString charts_title()
{
    return QStringLiteral("رسم نمودارها");
}

void LongWork::step(double fraction)
{
    begin();
    progress_.check(fraction);
    handle_events(false);
    if (progress_.cancelled()) throw Cancelled();
}

} // namespace da
