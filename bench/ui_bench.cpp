// The window's tabs on a large file, built offscreen: filter changes of the
// bookings tab and of the dashboard with unchanged data, a full refresh after
// a write, and the calendar's paint, month steps and scrolls, each against a
// snapshot load of the same run; and the memory the window holds after many
// filter changes and refreshes against its first refresh, and after twenty
// calendar month steps against its first paint.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/dates.h"
#include "bench_data.h"
#include "model/calendar.h"
#include "model/snapshot.h"
#include "store/store.h"
#include "ui/frame/style.h"
#include "ui/frame/tab.h"
#include "ui/models/booking_table_model.h"
#include "ui/models/expense_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/calendar_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/widgets/calendar_view.h"
#include "ui/widgets/period_bar.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

using namespace rr::bench;

// The same data as the refresh benchmark: 200 apartments, 100,000 bookings
// (some cancelled, some with unreadable dates), 20,000 expenses.

// Resident memory of this process, in MiB.
double rss_mib() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double peak_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// A booking changed by the window's own connection.
void write_one(rr::Store& s, int n) {
    s.run("UPDATE bookings SET guest = ? WHERE id = ?",
          {"Ospite cambiato " + std::to_string(n), 1 + n % BOOKINGS});
}

struct Window {
    explicit Window(const fs::path& file) : store(file) {
        app = new rr::App(store, &window);
        tab = app->tab<rr::BookingsTab>();
        dash = app->tab<rr::DashboardTab>();
        pm = app->tab<rr::PmTab>();
        report = app->tab<rr::ReportTab>();
        cal = app->tab<rr::CalendarTab>();
    }
    rr::Store store;
    QMainWindow window;
    rr::App* app = nullptr;
    rr::BookingsTab* tab = nullptr;
    rr::DashboardTab* dash = nullptr;
    rr::PmTab* pm = nullptr;
    rr::ReportTab* report = nullptr;
    rr::CalendarTab* cal = nullptr;

    // A choice in the filter bar, as the user makes it.
    void choose(QComboBox* cb, const QString& text) {
        cb->setCurrentText(text);
        emit cb->activated(cb->currentIndex());
    }
};

fs::path g_file;
std::unique_ptr<Window> g_window;

Window& window() {
    if (!g_window) g_window = std::make_unique<Window>(g_file);
    return *g_window;
}

void BM_SnapshotLoad(benchmark::State& state) {
    rr::Store& s = window().store;
    for (auto _ : state) benchmark::DoNotOptimize(rr::Snapshot::load(s));
}
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond);

// Rebuilds of the list with the data unchanged. Arg 0: month "Tutti" and "3"
// in turn, current year, every apartment (the start's list); 1: "Aggiorna
// elenco" over every year, the whole snapshot listed each time (the worst
// case); 2: month "Tutti" and "3" in turn, every year; 3: as 2 for one
// apartment.
void BM_BookingsFilterChange(benchmark::State& state) {
    Window& w = window();
    rr::BookingsTab* tab = w.tab;
    const int kind = static_cast<int>(state.range(0));
    tab->filter_year->setText(kind == 0 ? QString::number(rr::today().year) : QString());
    w.choose(tab->filter_month, QStringLiteral("Tutti"));
    w.choose(tab->filter_prop, kind == 3 ? QStringLiteral("Appartamento 17")
                                         : QStringLiteral("Tutti gli appartamenti"));
    const auto loads = w.app->snapshot_loads();
    int i = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        if (kind == 1)
            tab->refresh_button->click();
        else
            w.choose(tab->filter_month, ++i % 2 ? QStringLiteral("3") : QStringLiteral("Tutti"));
        rows += static_cast<std::size_t>(tab->list_model()->rowCount());
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a filter change loaded a snapshot");
    state.counters["rows"] =
        static_cast<double>(rows) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_BookingsFilterChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The texts that size the list's columns, measured once per snapshot.
void BM_BookingsWidestTexts(benchmark::State& state) {
    auto snap = window().app->current();
    std::vector<const rr::BookingRec*> rows;
    for (const rr::BookingRec& b : snap->bookings)
        if (!b.cancelled) rows.push_back(&b);
    for (auto _ : state) benchmark::DoNotOptimize(rr::booking_widest_texts(rows));
}
BENCHMARK(BM_BookingsWidestTexts)->Unit(benchmark::kMillisecond);

// A heading click on a new column over the whole snapshot, then back.
void BM_BookingsHeadingClick(benchmark::State& state) {
    Window& w = window();
    w.tab->filter_year->setText(QString());
    w.choose(w.tab->filter_month, QStringLiteral("Tutti"));
    w.choose(w.tab->filter_prop, QStringLiteral("Tutti gli appartamenti"));
    int i = 0;
    for (auto _ : state) w.tab->sort_booking_column(++i % 2 ? "guest" : "net");
}
BENCHMARK(BM_BookingsHeadingClick)->Unit(benchmark::kMillisecond);

// A key press in the list's "Cerca" over every booking of the snapshot (every
// apartment, month and year, the worst case): typing "o", "os", ...,
// "ospite 123" and deleting back, each step one redraw of the list with the
// data unchanged (the texts it looks in are made by the snapshot's load).
void BM_BookingsSearchKeyPress(benchmark::State& state) {
    Window& w = window();
    rr::BookingsTab* tab = w.tab;
    tab->filter_year->setText(QString());
    w.choose(tab->filter_month, QStringLiteral("Tutti"));
    w.choose(tab->filter_prop, QStringLiteral("Tutti gli appartamenti"));
    const QStringList steps{"o",          "os",        "ospite 1", "ospite 12",
                            "ospite 123", "ospite 12", "ospite 1", "os"};
    tab->search->setText(steps.front());
    const auto loads = w.app->snapshot_loads();
    std::size_t i = 0, rows = 0;
    for (auto _ : state) {
        tab->search->setText(steps[static_cast<qsizetype>(++i % steps.size())]);
        rows += static_cast<std::size_t>(tab->list_model()->rowCount());
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a key press loaded a snapshot");
    if (rows == 0) state.SkipWithError("the search found nothing");
    state.counters["rows"] =
        static_cast<double>(rows) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    tab->search->clear();
}
BENCHMARK(BM_BookingsSearchKeyPress)->Unit(benchmark::kMillisecond);

// The same in the expenses' list, every apartment.
void BM_ExpensesSearchKeyPress(benchmark::State& state) {
    Window& w = window();
    auto* tab = w.app->tab<rr::ExpensesTab>();
    w.choose(tab->eviewcombo, QStringLiteral("Tutti gli appartamenti"));
    const QStringList steps{"s", "sp", "spesa 1", "spesa 12", "spesa 1", "sp"};
    const auto loads = w.app->snapshot_loads();
    std::size_t i = 0;
    for (auto _ : state) {
        tab->search->setText(steps[static_cast<qsizetype>(++i % steps.size())]);
        benchmark::DoNotOptimize(tab->list_model()->rowCount());
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a key press loaded a snapshot");
    tab->search->clear();
}
BENCHMARK(BM_ExpensesSearchKeyPress)->Unit(benchmark::kMillisecond);

// A change of the dashboard's apartment, period kind or month with the data
// unchanged: the cards, the summary, the twelve months and the chart, drawn
// from the snapshot in hand.
void BM_DashboardFilterChange(benchmark::State& state) {
    Window& w = window();
    rr::DashboardTab* d = w.dash;
    d->dyear->setText(QString::number(rr::today().year));
    w.choose(d->dcombo, QStringLiteral("Tutti gli appartamenti"));
    d->ensure_drawn();
    struct Choice {
        QComboBox* cb;
        QString text;
    };
    const Choice choices[] = {
        {d->dperiod_cb, QStringLiteral("Anno")},
        {d->dmonth_cb, QStringLiteral("3")},
        {d->dperiod_cb, QStringLiteral("Mese")},
        {d->dcombo, QStringLiteral("Appartamento 17")},
        {d->dperiod_cb, QStringLiteral("Totale generale")},
        {d->dcombo, QStringLiteral("Tutti gli appartamenti")},
    };
    const auto loads = w.app->snapshot_loads();
    std::size_t i = 0;
    for (auto _ : state) {
        const Choice& c = choices[i++ % std::size(choices)];
        w.choose(c.cb, c.text);
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a filter change loaded a snapshot");
    // The thirteen lines and the four of the nights.
    if (d->summary_rows().size() != 17) state.SkipWithError("the summary is not drawn");
}
BENCHMARK(BM_DashboardFilterChange)->Unit(benchmark::kMillisecond);

// A month choice in the property-manager and report bars, every apartment of
// the current year, data unchanged.
void BM_PmReportFilterChange(benchmark::State& state) {
    Window& w = window();
    const auto loads = w.app->snapshot_loads();
    int i = 0;
    for (auto _ : state) {
        const QString month = ++i % 2 ? QStringLiteral("3") : QStringLiteral("Tutti");
        w.choose(w.pm->bar->month, month);
        w.choose(w.report->bar->month, month);
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a filter change loaded a snapshot");
}
BENCHMARK(BM_PmReportFilterChange)->Unit(benchmark::kMillisecond);

// One tab drawn again from the snapshot in hand, by its place in the
// notebook's build order: where the time of a full refresh beyond the load
// goes.
void BM_TabRedraw(benchmark::State& state) {
    Window& w = window();
    const std::vector<rr::Tab*> tabs = w.app->all_tabs();
    const auto i = static_cast<std::size_t>(state.range(0));
    if (i >= tabs.size()) {
        state.SkipWithError("no such tab");
        return;
    }
    state.SetLabel(tabs[i]->title().toStdString());
    const auto loads = w.app->snapshot_loads();
    for (auto _ : state) tabs[i]->redraw();
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a redraw loaded a snapshot");
}
BENCHMARK(BM_TabRedraw)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// What follows a save: one write, then refresh with every built tab drawn
// (the dashboard's chart included). Arg 0: the window never shown, each tab
// drawn as its rows are read; 1: the window on screen on the dashboard, the
// others drawn as they are read, and the events (layout, painting) handled.
void BM_FullRefreshAfterWrite(benchmark::State& state) {
    Window& w = window();
    const bool shown = state.range(0) == 1;
    if (shown) {
        w.window.show();
        w.app->nb->setCurrentWidget(w.app->tdash);
        QApplication::processEvents();
    }
    w.tab->filter_year->setText(QString::number(rr::today().year));
    w.choose(w.tab->filter_prop, QStringLiteral("Tutti gli appartamenti"));
    w.choose(w.tab->filter_month, QStringLiteral("Tutti"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write_one(w.store, ++n);
        state.ResumeTiming();
        w.app->refresh();
        for (rr::Tab* t : w.app->all_tabs()) t->ensure_drawn();
        if (shown) QApplication::processEvents();
    }
    if (w.dash->stale() || w.pm->stale() || w.report->stale())
        state.SkipWithError("a tab was left undrawn");
    if (shown) w.window.hide();
}
BENCHMARK(BM_FullRefreshAfterWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The calendar view painted into an image of the window's usual size: the
// window on screen with the calendar shown, sized so that the view is
// 1380 x 860 once laid out.
struct CalendarCanvas {
    CalendarCanvas(Window& w, int months) : win(w), cal(w.cal) {
        w.window.show();
        w.app->nb->setCurrentWidget(w.app->tcal);
        cal->period_cb->setCurrentIndex(months == 3 ? 1 : 0);
        emit cal->period_cb->activated(cal->period_cb->currentIndex());
        view = cal->calendar_view();
        for (int i = 0; i < 5 && !sized(); ++i) {
            QApplication::processEvents();
            w.window.resize(w.window.width() + 1380 - view->width(),
                            w.window.height() + 860 - view->height());
            QApplication::processEvents();
        }
    }
    ~CalendarCanvas() { win.window.hide(); }
    CalendarCanvas(const CalendarCanvas&) = delete;
    CalendarCanvas& operator=(const CalendarCanvas&) = delete;
    bool sized() const { return view->size() == QSize(1380, 860); }
    // The view's own painting: its viewport, every day and row in sight.
    void paint() { view->viewport()->render(&image); }
    // With Qt's frame and scroll bars around it.
    void paint_whole() { view->render(&image); }
    Window& win;
    rr::CalendarTab* cal;
    rr::CalendarView* view = nullptr;
    QImage image{1380, 860, QImage::Format_ARGB32_Premultiplied};
};

// One full paint of the calendar. Arg: months shown.
void BM_CalendarPaint(benchmark::State& state) {
    Window& w = window();
    CalendarCanvas c(w, static_cast<int>(state.range(0)));
    if (!c.sized()) state.SkipWithError("the view is not 1380 x 860");
    c.cal->today_button->click();
    const auto loads = w.app->snapshot_loads();
    for (auto _ : state) c.paint();
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a paint loaded a snapshot");
    state.counters["bars"] = static_cast<double>(c.view->bars_in_sight().size());
}
BENCHMARK(BM_CalendarPaint)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The same with the frame and the scroll bars that Qt draws around the view.
void BM_CalendarPaintWhole(benchmark::State& state) {
    Window& w = window();
    CalendarCanvas c(w, 1);
    c.cal->today_button->click();
    for (auto _ : state) c.paint_whole();
}
BENCHMARK(BM_CalendarPaintWhole)->Unit(benchmark::kMillisecond);

// "Mese successivo" and "Mese precedente" in turn, each painted.
void BM_CalendarMonthStep(benchmark::State& state) {
    Window& w = window();
    CalendarCanvas c(w, static_cast<int>(state.range(0)));
    const auto loads = w.app->snapshot_loads();
    c.cal->today_button->click();
    const int home = c.cal->month();
    for (auto _ : state) {
        (c.cal->month() == home ? c.cal->prev_button : c.cal->next_button)->click();
        c.paint();
    }
    if (w.app->snapshot_loads() != loads) state.SkipWithError("a month step loaded a snapshot");
    state.counters["bars"] = static_cast<double>(c.view->bars_in_sight().size());
}
BENCHMARK(BM_CalendarMonthStep)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// One screen down (back to the top at the end), or one screen across the
// three months, each painted. Arg 0: down; 1: across.
void BM_CalendarScroll(benchmark::State& state) {
    Window& w = window();
    CalendarCanvas c(w, 3);
    c.cal->today_button->click();
    QScrollBar* bar =
        state.range(0) == 0 ? c.view->verticalScrollBar() : c.view->horizontalScrollBar();
    bar->setValue(0);
    if (bar->maximum() == 0) state.SkipWithError("nothing to scroll");
    for (auto _ : state) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        c.paint();
    }
}
BENCHMARK(BM_CalendarScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the calendar works out once per snapshot, when it is first drawn.
void BM_CalendarIndex(benchmark::State& state) {
    auto snap = window().app->current();
    for (auto _ : state) benchmark::DoNotOptimize(rr::CalendarIndex::build(*snap));
}
BENCHMARK(BM_CalendarIndex)->Unit(benchmark::kMillisecond);

// Mean time of one iteration by benchmark name, for the ratios.
class Collect : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                ms[r.benchmark_name()] =
                    r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1 : 1e-6);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

// Run in a process of its own, so that nothing of the data's generation or of
// the timed runs counts: RSS after the first refresh against RSS after
// twenty filter changes and five refreshes after a write.
int memory_run(const fs::path& file) {
    Window w(file);
    w.window.show();
    w.app->nb->setCurrentWidget(w.app->tbook);
    QApplication::processEvents();
    const double first = rss_mib();
    for (int i = 0; i < 20; ++i) {
        if (i % 4 == 0) {
            write_one(w.store, i);
            w.app->refresh();
        }
        static const char* months[] = {"Tutti", "3", "7", "Tutti", "12"};
        w.tab->filter_year->setText(i % 3 ? QString() : QString::number(rr::today().year));
        w.choose(w.tab->filter_month, QString::fromUtf8(months[i % 5]));
    }
    write_one(w.store, 99);
    w.app->refresh();
    QApplication::processEvents();
    const double after = rss_mib();
    std::printf(
        "memory: after the first refresh %.1f MiB; after 20 filter changes and 5 refreshes %.1f "
        "MiB; ratio %.3f (target <= 1.2); peak %.1f MiB; snapshots loaded %lld, overlapping %lld\n",
        first, after, after / first, peak_mib(), static_cast<long long>(w.app->snapshot_loads()),
        static_cast<long long>(w.app->overlapping_loads()));
    return after / first <= 1.2 ? 0 : 2;
}

// As memory_run, for the calendar: RSS after its first paint against RSS
// after twenty month steps, each painted.
int calendar_memory_run(const fs::path& file) {
    Window w(file);
    w.window.show();
    w.app->nb->setCurrentWidget(w.app->tcal);
    QApplication::processEvents();
    CalendarCanvas c(w, 3);
    c.paint();
    QApplication::processEvents();
    const double first = rss_mib();
    for (int i = 0; i < 20; ++i) {
        (i < 10 ? c.cal->prev_button : c.cal->next_button)->click();
        c.paint();
        QApplication::processEvents();
    }
    const double after = rss_mib();
    std::printf(
        "calendar memory: after the first paint %.1f MiB; after 20 month steps %.1f MiB; ratio "
        "%.3f (target <= 1.1)\n",
        first, after, after / first);
    return after / first <= 1.1 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    rr::style::apply(qapp);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memory_run(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--calendar-memory") == 0)
        return calendar_memory_run(argv[2]);

    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("rr_ui_bench_" + std::to_string(rd()));
    fs::create_directories(dir);
    g_file = dir / "bench.db";
    {
        rr::Store s(g_file);
        fill(s);
    }

    // The memory figures first, from a clean process on the same file.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string flag = "--memory", path = g_file.string();
    char* child_argv[] = {self.data(), flag.data(), path.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, child_argv, environ) == 0)
        waitpid(pid, &status, 0);
    std::fflush(stdout);
    std::string cal_flag = "--calendar-memory";
    char* cal_argv[] = {self.data(), cal_flag.data(), path.data(), nullptr};
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, cal_argv, environ) == 0)
        waitpid(pid, &status, 0);
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_window.reset();
    const double load = reporter.ms["BM_SnapshotLoad"];
    auto ratio = [&](const char* name, double target) {
        auto it = reporter.ms.find(name);
        if (it == reporter.ms.end() || load <= 0) return;
        std::printf("%-28s %8.2f ms = %.3f x snapshot load (%.2f ms)", name, it->second,
                    it->second / load, load);
        if (target > 0) std::printf(", target <= %g", target);
        std::printf("\n");
    };
    ratio("BM_BookingsFilterChange/0", 0.1);
    ratio("BM_BookingsFilterChange/1", 0.1);
    ratio("BM_BookingsFilterChange/2", 0.1);
    ratio("BM_BookingsFilterChange/3", 0.1);
    ratio("BM_BookingsWidestTexts", 0);
    ratio("BM_BookingsHeadingClick", 0);
    ratio("BM_DashboardFilterChange", 0.1);
    ratio("BM_PmReportFilterChange", 0);
    ratio("BM_FullRefreshAfterWrite/0", 1.3);
    ratio("BM_FullRefreshAfterWrite/1", 1.3);
    ratio("BM_CalendarPaint/1", 0.05);
    ratio("BM_CalendarPaint/3", 0.05);
    ratio("BM_CalendarPaintWhole", 0);
    ratio("BM_CalendarMonthStep/1", 0.05);
    ratio("BM_CalendarMonthStep/3", 0.05);
    ratio("BM_CalendarScroll/0", 0.05);
    ratio("BM_CalendarScroll/1", 0.05);
    ratio("BM_CalendarIndex", 0);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
