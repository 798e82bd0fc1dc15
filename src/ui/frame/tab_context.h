// What a tab may reach of the window: the store, the apartment map, the
// snapshot of the current data, the refresh cycle, the dialogs, and the one
// place where a failed operation turns into an error box. Tabs know nothing
// else of the application object.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/dates.h"
#include "model/form_guards.h"
#include "model/notice.h"
#include "model/report_docs.h"
#include "model/settings.h"
#include "model/snapshot.h"

class QComboBox;
class QWidget;

namespace rr {

class Store;
class Tab;

// The choices an apartment selector gets at every refresh.
enum class Choices {
    all_and_names,      // ALL, then every name (the view selectors)
    names,              // every name alone (the booking form)
    general_and_names,  // GENERAL, then every name (the expense form)
};

// What the owner's statement takes from tabs other than the one that asks:
// it is started from "Property Manager" and from "Contratti proprietari".
struct OwnerChoices {
    PeriodFilter pm;       // the Property Manager bar: apartment, month, year
    std::string contract;  // the apartment chosen in "Contratti proprietari"
};

class TabContext {
  public:
    virtual ~TabContext() = default;

    virtual Store& store() = 0;
    // The apartment names of the snapshot last loaded.
    virtual const PropMap& prop_map() const = 0;
    std::optional<std::int64_t> prop_id(const QString& choice) const;

    // The snapshot of the data as stored now: the one in hand when nothing
    // can have changed since it was loaded, a fresh one otherwise.
    virtual std::shared_ptr<const Snapshot> current() = 0;
    // After a write: loads a fresh snapshot, refills every selector, redraws
    // the shown tabs and marks the others stale.
    virtual void refresh() = 0;

    virtual void lodgify_log(const std::string& level, const std::string& message) = 0;
    // The exports of what a tab shows: the tab hands over its choices and
    // rows (ExportRequest); nothing else of it is read.
    virtual void export_pdf_report(const ExportRequest& r) = 0;
    // CSV export of a summary table ("dashboard", "pm", "report") with its
    // rows as shown.
    virtual void export_report(const std::string& kind, const TextTable& rows) = 0;
    // The city tax of a period, as CSV.
    virtual void export_city_tax_report(const PeriodFilter& /*f*/) {}
    // For the owner's statement; empty where there are no such tabs.
    virtual OwnerChoices owner_choices() { return {}; }

    // Brings the bookings tab forward with this booking selected in its
    // list and loaded into its form, widening the list's filter when it
    // hides the booking. False when no list can show it (deleted, cancelled)
    // or there is no such tab.
    virtual bool show_booking(std::int64_t id);
    // The same for an expense and the expenses tab.
    virtual bool show_expense(std::int64_t id);
    // The bookings tab brought to the front with a new booking of the
    // apartment in its form: check-in that day, check-out the next.
    virtual void open_new_booking(const std::string& /*property*/, const Date& /*checkin*/) {}

    // A tab built on this context (Tab's constructor calls it): from then on
    // refresh draws it or marks it stale. A context that draws no tabs of
    // its own (a test's stand-in) may ignore it.
    virtual void add_tab(Tab& tab);
    // An apartment selector that every refresh refills with these choices,
    // keeping its current text.
    virtual void add_selector(QComboBox* cb, Choices choices);

    // Runs one operation of a tab. A failure (of the store or anything else)
    // shows an error box with the title and the reason in the store's Italian
    // words; the window and the form's contents stay as they are. False when
    // it failed.
    bool run(QWidget* parent, const QString& title, const std::function<void()>& f);

    // The box of a notice with its own title and text; nothing for none.
    void show(QWidget* parent, const Notice& n);

    // The dialog layer, for the tabs.
    void warning(QWidget* parent, const QString& title, const QString& text);
    void information(QWidget* parent, const QString& title, const QString& text);
    // After a file was written: "Apri" beside "OK".
    void exported(QWidget* parent, const QString& title, const QString& text, const QString& path);
    void error(QWidget* parent, const QString& title, const QString& text);
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
    // No by default.
    bool ask_no_yes(QWidget* parent, const QString& title, const QString& text);
    // Asks CLOSED_MONTH_TITLE's question (No by default) when the write
    // touches a closed month; true when there is none or the user says Yes.
    bool closed_months_allowed(QWidget* parent, const std::vector<MonthTouched>& places);
    // One of the options (proposed first), or -1 when cancelled.
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& options, int proposed);
    QString open_file(QWidget* parent, const QString& title, const QString& filter);
    QString save_file(QWidget* parent, const QString& title, const QString& suggested_name,
                      const QString& filter);
};

}  // namespace rr
