// The "Prenotazioni / Incassi" tab: filter bar, booking entry form, booking
// list and monthly summary.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/booking_list.h"
#include "model/booking_records.h"
#include "model/list_search.h"
#include "model/report_docs.h"
#include "model/totals.h"
#include "ui/frame/tab.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class BookingTableModel;
class BookingSummaryModel;
class ColumnFit;
class AlloggiatiBanner;
class OverlapBanner;
class TabContext;

class BookingsTab : public Tab {
    Q_OBJECT

  public:
    BookingsTab(TabContext& ctx, QWidget* parent);

    // The form as typed, and filling it.
    BookingFormTexts form_texts() const;
    // follow_platform: "Incasso" follows the platform's default as the
    // platform is typed, until it is chosen by hand (a new booking's form).
    void set_form_texts(const BookingFormTexts& f, bool follow_platform = false);

    // Selects the booking in the list and loads it into the form; when the
    // filter hides it, the list moves to its apartment and check-in year.
    // False when it cannot be listed (deleted or cancelled).
    bool show_booking(std::int64_t id);

    // Ids of the selected list rows, top to bottom.
    std::vector<std::int64_t> selected_ids();
    const BookingSort& sort_state() const { return sort_; }
    // The list and the summary, drawn from the current data.
    BookingTableModel* list_model();
    BookingSummaryModel* month_summary();

    // Filter bar.
    QComboBox* filter_prop = nullptr;  // bfilter_prop_cb
    QComboBox* filter_month = nullptr;
    QLineEdit* filter_year = nullptr;
    QPushButton* refresh_button = nullptr;
    QPushButton* prev_button = nullptr;
    QPushButton* next_button = nullptr;
    // "Nascondi modulo": the form folded away, so the list has the room.
    QPushButton* fold_button = nullptr;
    QWidget* form_box = nullptr;
    QPushButton* pdf_button = nullptr;

    // Entry form. loaded_label names the stored booking loaded into it
    // ("Prenotazione 1234 — Giulia Rossi"), hidden while none is.
    QLabel* loaded_label = nullptr;
    QComboBox* bcombo = nullptr;
    QLineEdit* e_platform = nullptr;
    QComboBox* e_collected = nullptr;  // "Incasso"
    bool collected_follows_platform_ = false;
    QLineEdit* e_guest = nullptr;
    QLineEdit* e_checkin = nullptr;
    QLineEdit* e_checkout = nullptr;
    QLineEdit* e_adults = nullptr;
    QLineEdit* e_minors_taxable = nullptr;
    QLineEdit* e_minors_exempt = nullptr;
    QLineEdit* e_other_exempt = nullptr;
    QLineEdit* e_guests = nullptr;
    QLineEdit* e_gross = nullptr;
    QLineEdit* e_extra = nullptr;
    QComboBox* e_city_tax_by = nullptr;  // "Imposta di soggiorno riscossa da"
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* clear_button = nullptr;
    // The guest register: the loaded booking's guests, the file of the day
    // and the guest file import.
    QPushButton* guests_button = nullptr;
    QPushButton* alloggiati_button = nullptr;
    QPushButton* import_guests_button = nullptr;
    AlloggiatiBanner* alloggiati_banner = nullptr;

    // "Cerca": narrows the list to the bookings whose guest, apartment or
    // platform holds the typed text, on top of the filter.
    QLineEdit* search = nullptr;
    QLabel* search_result = nullptr;  // what the search found
    // "⚠ N coppie sovrapposte, ..." above the list, while there is any.
    OverlapBanner* overlap_banner = nullptr;
    QTableView* list = nullptr;
    QLabel* summary_label = nullptr;
    QTableView* summary = nullptr;

  public slots:
    // Rebuilds the list and the summary from the filter and the sort state.
    void refresh_bookings();
    void change_booking_month(int delta);
    void sort_booking_column(const QString& col);

    void add_book();
    void edit_book();
    void del_book();
    void clear_booking_form();
    void load_selected_booking();

    // Empties the selection and fills the form for a new booking of the
    // apartment: check-in that day, check-out the next.
    void start_new_booking(const std::string& property, const Date& checkin);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focus_search() override;
    bool new_entry() override;
    bool delete_selection() override;

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // The monthly summary in sight only while the form, the banners and the
    // list's least rows leave room for it.
    void fit_summary();
    void build_filter_bar();
    void build_form();
    void build_list();
    void build_summary();
    PeriodFilter filter() const;
    // What the "Esporta PDF" button hands over.
    ExportRequest bookings_export() const;
    void refresh_booking_month_summary(const Snapshot& snap);
    void show_sort_indicator();
    int row_of(std::int64_t id) const;
    void set_loaded(std::optional<std::int64_t> id, const std::string& guest = {});

    BookingSort sort_;
    BookingOrder order_;
    // The stored booking the form was loaded from, if any.
    std::optional<std::int64_t> loaded_id_;
    ListSearch search_;
    // The snapshot and the filter the list's widths were measured for.
    const Snapshot* widths_of_ = nullptr;
    std::string widths_key_;
    BookingTableModel* model_ = nullptr;
    BookingSummaryModel* summary_model_ = nullptr;
    ColumnFit* list_fit_ = nullptr;
    ColumnFit* summary_fit_ = nullptr;
};

}  // namespace rr
