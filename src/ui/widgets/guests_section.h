// The "Ospiti" section of a booking: the list of its guests' cards and one
// card to fill, all by keyboard (Tab moves on, Enter adds or updates the
// card, the places complete from the Alloggiati tables with the arrows),
// saved together after the checks of the register. It lives in a window of
// its own opened from the booking form.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "model/guest_form.h"
#include "model/guests.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rr {

class TabContext;

class GuestsSection : public QWidget {
    Q_OBJECT

  public:
    GuestsSection(TabContext& ctx, std::int64_t booking_id, QWidget* parent);

    std::int64_t booking_id() const { return booking_; }
    const std::vector<Guest>& guests() const { return guests_; }
    GuestFormTexts card_texts() const;
    void set_card_texts(const GuestFormTexts& f);

    QLabel* heading = nullptr;
    QLabel* count_line = nullptr;  // shown while the count differs from the booking's
    QTableWidget* list = nullptr;
    QComboBox* e_role = nullptr;
    QLineEdit* e_surname = nullptr;
    QLineEdit* e_first_name = nullptr;
    QComboBox* e_sex = nullptr;
    QLineEdit* e_birth_date = nullptr;
    QLineEdit* e_birth_state = nullptr;
    QLineEdit* e_birth_comune = nullptr;
    QLineEdit* e_citizenship = nullptr;
    QComboBox* e_document_type = nullptr;
    QLineEdit* e_document_number = nullptr;
    QLineEdit* e_document_place = nullptr;
    QLineEdit* e_residence_state = nullptr;
    QLineEdit* e_residence_comune = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* update_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* save_button = nullptr;

  public slots:
    // Enter in a field: updates the selected card, else adds a new one.
    void enter_card();
    void add_card();
    void update_card();
    void remove_card();
    void clear_card();
    // True when saved.
    bool save_guests_asked();

  signals:
    void saved();

  protected:
    // Enter on a drop-down of the card adds or updates it too.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void show_list();
    void select_card(int row);
    std::optional<Guest> read_card();
    TabContext& ctx_;
    std::int64_t booking_;
    std::int64_t booking_guests_ = 0;
    AlloggiatiCodes codes_;
    std::vector<Guest> guests_;
    int editing_ = -1;
};

inline constexpr const char* GUESTS_WINDOW_TITLE = "Ospiti della prenotazione";

// The section in its window, with "Chiudi".
class GuestsWindow : public QDialog {
    Q_OBJECT

  public:
    GuestsWindow(TabContext& ctx, std::int64_t booking_id, QWidget* parent);
    GuestsSection* section = nullptr;
};

}  // namespace rr
