// The register's actions in the window: the line "Da inviare alla Questura"
// above the booking list with "Segna come inviate", the file of the day
// ("Alloggiati Web"), the guest file import ("Importa ospiti"), the code
// tables' import ("Importa tabelle Alloggiati") and the guests' window.
#pragma once

#include <QFrame>
#include <QPointer>
#include <cstdint>

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace rr {

class GuestsWindow;
class TabContext;

inline constexpr const char* ALLOGGIATI_WEB_TITLE = "Alloggiati Web";

class AlloggiatiBanner : public QFrame {
    Q_OBJECT

  public:
    AlloggiatiBanner(TabContext& ctx, QWidget* parent);
    // Reads the arrivals still to report as stored now; hidden when none.
    void show_due();

    QLabel* text = nullptr;
    QPushButton* sent_button = nullptr;

  public slots:
    // "Segna come inviate": the arrivals of a day chosen among the due ones.
    void mark_sent_asked();

  private:
    TabContext& ctx_;
};

// "Alloggiati Web" in the settings: the tables' state and their import.
class AlloggiatiTablesBox : public QFrame {
    Q_OBJECT

  public:
    AlloggiatiTablesBox(TabContext& ctx, QWidget* parent);
    void show_status();

    QLabel* status = nullptr;
    QPushButton* import_button = nullptr;
    // How long the guests' identities are kept after their stay.
    QSpinBox* retention = nullptr;

  private:
    TabContext& ctx_;
};

// Opens the guests' window of the booking (a booking that is not stored
// gets a warning).
GuestsWindow* open_guests_window(TabContext& ctx, QWidget* parent, std::int64_t booking_id);
// "Alloggiati Web": today or yesterday, then the file.
void alloggiati_web_asked(TabContext& ctx, QWidget* parent);
// "Importa ospiti".
void import_guests_asked(TabContext& ctx, QWidget* parent);
// "Importa tabelle Alloggiati": one or more files, chosen one at a time.
void import_alloggiati_tables_asked(TabContext& ctx, QWidget* parent);

}  // namespace rr
