// Every message box and file dialog of the program goes through here, so that
// tests can answer them headless and check the exact title and text shown.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace rr::dialogs {

void warning(QWidget* parent, const QString& title, const QString& text);
void information(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);
// Yes/no question; true for Yes.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
// The same with "No" as the default button, for a question whose Yes may
// overwrite data: recorded as a "question" with options "Sì", "No" and
// proposed 1.
bool ask_no_yes(QWidget* parent, const QString& title, const QString& text);
// One of several answers, proposed first: the index chosen, or -1 when the
// user cancels.
int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& options,
           int proposed);
// Empty text when the user cancels. filter as in QFileDialog ("PDF (*.pdf)").
QString open_file(QWidget* parent, const QString& title, const QString& filter);
// A save dialog, opened in the folder of the last file chosen or written in
// this run (else the user's documents) unless the suggestion names its own. The extension of the
// filter's first pattern ("*.pdf") is added to a chosen name that does not end with it, and only
// then, when that file exists, the question "Il file NAME esiste già.\nVuoi sostituirlo?" is asked
// under title: "No" asks for a name again.
QString save_file(QWidget* parent, const QString& title, const QString& suggested_name,
                  const QString& filter);
// The box after a file was written: text with "Apri" (the file in the
// desktop's viewer) beside "OK". The file's folder becomes the one where
// the next save dialog opens, for the rest of the run.
void exported(QWidget* parent, const QString& title, const QString& text, const QString& path);
// The folder of the last file chosen or written; empty before the first.
QString last_export_folder();
// Where a save dialog starts for a suggestion: in the folder of the last
// file chosen or written (else the user's documents), unless the suggestion
// names its own (an empty one: the folder).
QString save_dialog_start(const QString& suggestion);
// What "Apri" does with the file; the desktop's viewer unless replaced.
void set_file_opener(std::function<void(const QString&)> opener);
// The name as save_file completes it: ".ext" of filter's first pattern added
// unless the name already ends with it (any letter case).
QString with_filter_extension(const QString& path, const QString& filter);

// A line of text, initial filled in; nothing when the user cancels.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial);
// A folder; empty text when the user cancels.
QString choose_folder(QWidget* parent, const QString& title);
// A window of the program's own, shown modally: true when the user accepts
// it.
bool run_modal(QDialog& dialog);

inline constexpr const char* COPY_BUTTON = "Copia";
inline constexpr const char* CLOSE_BUTTON = "Chiudi";
// A long text whole, to read and select, with "Copia" (puts it on the
// clipboard) and "Chiudi".
void show_text(QWidget* parent, const QString& title, const QString& text);

// Test hooks. In test mode nothing is shown on screen: every dialog is
// recorded, questions take the next queued answer (No when none is queued)
// and file dialogs the next queued name (cancel when none is queued).
struct Shown {
    // "warning", "information", "error", "question", "choice", "open", "save",
    // "text", "folder", "dialog" (run_modal, with the window's title),
    // "whole_text" (show_text, options "Copia" and "Chiudi"); exported's box is
    // an "information" with options
    QString kind;
    QString title;
    QString text;         // for "save" the suggested file name, for "text" the label
    QString filter;       // file dialogs only
    QStringList options;  // "choice", and "Apri", "OK" of exported
    int proposed = -1;    // "choice" only
    QString folder;       // "save": the folder it opens in (empty: the usual)
};
void set_test_mode(bool on);
void queue_answer(bool yes);
// The next choice's index (-1: cancel); cancel when none is queued. For
// show_text, 0 presses "Copia" before the box closes.
void queue_choice(int index);
void queue_file(const QString& path);  // also the next folder
// The next box of exported is answered "Apri"; "OK" when none is queued.
void queue_open();
// The next answer of ask_text; nothing cancels. With none queued the
// initial text is taken.
void queue_text(std::optional<QString> text);
// The next run_modal's step: it gets the window as it would be shown, may
// change its fields and press its buttons, and the window counts as
// accepted when the step accepted it. With none queued it is cancelled.
void queue_modal(std::function<void(QDialog&)> step);
const std::vector<Shown>& shown();
void clear_shown();
// Forgets every queued answer and file name, every recorded dialog and the
// folder the dialogs start in, so that one test cannot leave them to the next.
void reset_test_state();

}  // namespace rr::dialogs
