#include "ui/frame/dialogs.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <deque>

#include "ui/frame/italian.h"

namespace rr::dialogs {

namespace {

struct TestState {
    bool on = false;
    std::deque<bool> answers;
    std::deque<int> choices;
    std::deque<QString> files;
    std::deque<std::optional<QString>> texts;
    int opens = 0;
    std::deque<std::function<void(QDialog&)>> modals;
    std::vector<Shown> shown;
};

// Not test state: the run's habits.
struct RunState {
    QString export_folder;
    std::function<void(const QString&)> opener;
};

RunState& run_state() {
    static RunState st;
    return st;
}

TestState& state() {
    static TestState st;
    return st;
}

void record(const QString& kind, const QString& title, const QString& text) {
    state().shown.push_back({kind, title, text, QString(), {}, -1, {}});
}

void box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox mb(icon, title, text, QMessageBox::Ok, parent);
    mb.exec();
}

}  // namespace

void warning(QWidget* parent, const QString& title, const QString& text) {
    if (state().on) return record("warning", title, text);
    box(parent, QMessageBox::Warning, title, text);
}

void information(QWidget* parent, const QString& title, const QString& text) {
    if (state().on) return record("information", title, text);
    box(parent, QMessageBox::Information, title, text);
}

void error(QWidget* parent, const QString& title, const QString& text) {
    if (state().on) return record("error", title, text);
    box(parent, QMessageBox::Critical, title, text);
}

namespace {

bool ask(QWidget* parent, const QString& title, const QString& text, bool no_by_default) {
    if (state().on) {
        if (no_by_default)
            state().shown.push_back(
                {"question", title, text, QString(), {QString::fromUtf8("Sì"), "No"}, 1, {}});
        else
            record("question", title, text);
        if (state().answers.empty()) return false;
        bool yes = state().answers.front();
        state().answers.pop_front();
        return yes;
    }
    QMessageBox mb(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = mb.addButton(QString::fromUtf8("Sì"), QMessageBox::YesRole);
    QPushButton* no = mb.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    mb.setDefaultButton(no_by_default ? no : yes);
    mb.setEscapeButton(no);
    mb.exec();
    return mb.clickedButton() == yes;
}

}  // namespace

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return ask(parent, title, text, false);
}

bool ask_no_yes(QWidget* parent, const QString& title, const QString& text) {
    return ask(parent, title, text, true);
}

int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& options,
           int proposed) {
    if (state().on) {
        state().shown.push_back({"choice", title, text, QString(), options, proposed, {}});
        if (state().choices.empty()) return -1;
        int i = state().choices.front();
        state().choices.pop_front();
        return i >= 0 && i < options.size() ? i : -1;
    }
    QMessageBox mb(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> buttons;
    for (const QString& o : options) buttons.push_back(mb.addButton(o, QMessageBox::AcceptRole));
    QPushButton* cancel = mb.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    if (proposed >= 0 && proposed < static_cast<int>(buttons.size()))
        mb.setDefaultButton(buttons[static_cast<std::size_t>(proposed)]);
    mb.setEscapeButton(cancel);
    mb.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (mb.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

namespace {

QString next_file(const QString& kind, const QString& title, const QString& text,
                  const QString& filter) {
    state().shown.push_back({kind, title, text, filter, {}, -1, {}});
    if (state().files.empty()) return {};
    QString f = state().files.front();
    state().files.pop_front();
    return f;
}

}  // namespace

namespace {

// Where a file dialog starts: the folder of the last file chosen or written
// in this run, else the user's documents (else home), never the folder the
// program happened to be started in.
QString start_folder() {
    if (!run_state().export_folder.isEmpty()) return run_state().export_folder;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    return QDir::homePath();
}

// Qt's file dialog as its static functions build it, with the sizes and
// dates in Italian when it is Qt's own (not the desktop's).
QString run_file_dialog(QWidget* parent, const QString& title, const QString& start,
                        const QString& filter, QFileDialog::AcceptMode mode,
                        QFileDialog::FileMode files, QFileDialog::Options options = {}) {
    QFileDialog d(parent, title);
    d.setOptions(options);
    d.setAcceptMode(mode);
    d.setFileMode(files);
    const QFileInfo at(start);
    if (!start.isEmpty() && !at.isDir()) {
        d.setDirectory(at.absolutePath());
        d.selectFile(at.fileName());
    } else {
        d.setDirectory(start);
    }
    if (!filter.isEmpty()) d.setNameFilters(filter.split(QStringLiteral(";;")));
    italian_file_columns(d);
    // Room for the name, size, type and date of each file.
    QSize size(900, 560);
    if (parent) size = size.boundedTo(parent->window()->size());
    d.resize(size);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}

void remember_folder_of(const QString& path, bool is_folder = false) {
    if (path.isEmpty()) return;
    run_state().export_folder =
        is_folder ? QFileInfo(path).absoluteFilePath() : QFileInfo(path).absolutePath();
}

}  // namespace

QString open_file(QWidget* parent, const QString& title, const QString& filter) {
    QString chosen;
    if (state().on) {
        const QString folder = run_state().export_folder;
        chosen = next_file("open", title, QString(), filter);
        state().shown.back().folder = folder;
    } else {
        chosen = run_file_dialog(parent, title, start_folder(), filter, QFileDialog::AcceptOpen,
                                 QFileDialog::ExistingFile);
    }
    remember_folder_of(chosen);
    return chosen;
}

QString with_filter_extension(const QString& path, const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    if (path.isEmpty() || !m.hasMatch()) return path;
    const QString ext = QLatin1Char('.') + m.captured(1);
    if (path.endsWith(ext, Qt::CaseInsensitive)) return path;
    return path.endsWith(QLatin1Char('.')) ? path + m.captured(1) : path + ext;
}

QString save_file(QWidget* parent, const QString& title, const QString& suggested_name,
                  const QString& filter) {
    QString suggestion = suggested_name;
    for (;;) {
        QString chosen;
        if (state().on) {
            chosen = next_file("save", title, suggestion, filter);
            if (!QFileInfo(suggestion).isAbsolute())
                state().shown.back().folder = run_state().export_folder;
        } else {
            // The dialog's own question would be about the name as typed, not
            // the one written once the extension is added: ours comes after.
            chosen = run_file_dialog(parent, title, save_dialog_start(suggestion), filter,
                                     QFileDialog::AcceptSave, QFileDialog::AnyFile,
                                     QFileDialog::DontConfirmOverwrite);
        }
        const QString path = with_filter_extension(chosen, filter);
        remember_folder_of(path);
        if (path.isEmpty() || !QFileInfo::exists(path)) return path;
        if (ask_yes_no(parent, title,
                       QStringLiteral("Il file %1 esiste già.\nVuoi sostituirlo?")
                           .arg(QFileInfo(path).fileName())))
            return path;
        suggestion = path;
    }
}

void exported(QWidget* parent, const QString& title, const QString& text, const QString& path) {
    const QString apri = QStringLiteral("Apri");
    run_state().export_folder = QFileInfo(path).absolutePath();
    bool open = false;
    if (state().on) {
        state().shown.push_back({"information", title, text, QString(), {apri, "OK"}, -1, {}});
        open = state().opens > 0;
        if (open) --state().opens;
    } else {
        QMessageBox mb(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
        QPushButton* open_button = mb.addButton(apri, QMessageBox::ActionRole);
        QPushButton* ok = mb.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        mb.setDefaultButton(ok);
        mb.setEscapeButton(ok);
        mb.exec();
        open = mb.clickedButton() == open_button;
    }
    if (!open) return;
    if (run_state().opener)
        run_state().opener(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString last_export_folder() { return run_state().export_folder; }

QString save_dialog_start(const QString& suggestion) {
    if (QFileInfo(suggestion).isAbsolute()) return suggestion;
    const QString folder = start_folder();
    return suggestion.isEmpty() ? folder : QDir(folder).filePath(suggestion);
}

void set_file_opener(std::function<void(const QString&)> opener) {
    run_state().opener = std::move(opener);
}

void queue_open() { ++state().opens; }

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) {
    if (state().on) {
        state().shown.push_back({"text", title, label, QString(), {}, -1, {}});
        if (state().texts.empty()) return initial;
        auto t = state().texts.front();
        state().texts.pop_front();
        return t;
    }
    bool ok = false;
    QString t = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return t;
}

QString choose_folder(QWidget* parent, const QString& title) {
    QString chosen = state().on ? next_file("folder", title, QString(), QString())
                                : run_file_dialog(parent, title, start_folder(), QString(),
                                                  QFileDialog::AcceptOpen, QFileDialog::Directory,
                                                  QFileDialog::ShowDirsOnly);
    remember_folder_of(chosen, true);
    return chosen;
}

void show_text(QWidget* parent, const QString& title, const QString& text) {
    const QString copy = QString::fromUtf8(COPY_BUTTON);
    const QString close = QString::fromUtf8(CLOSE_BUTTON);
    if (state().on) {
        state().shown.push_back({"whole_text", title, text, QString(), {copy, close}, -1, {}});
        if (!state().choices.empty()) {
            if (state().choices.front() == 0) QGuiApplication::clipboard()->setText(text);
            state().choices.pop_front();
        }
        return;
    }
    QDialog d(parent);
    d.setWindowTitle(title);
    auto* lay = new QVBoxLayout(&d);
    auto* view = new QPlainTextEdit(&d);
    view->setReadOnly(true);
    view->setPlainText(text);
    lay->addWidget(view);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* copy_button = buttons->addButton(copy, QDialogButtonBox::ActionRole);
    QPushButton* close_button = buttons->addButton(close, QDialogButtonBox::RejectRole);
    close_button->setDefault(true);
    QObject::connect(copy_button, &QPushButton::clicked, &d,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(buttons);
    d.resize(640, 320);
    d.exec();
}

bool run_modal(QDialog& dialog) {
    if (state().on) {
        record("dialog", dialog.windowTitle(), QString());
        if (state().modals.empty()) return false;
        auto step = std::move(state().modals.front());
        state().modals.pop_front();
        dialog.setResult(QDialog::Rejected);
        step(dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

void set_test_mode(bool on) {
    state().on = on;
    if (!on) {
        state().answers.clear();
        state().choices.clear();
        state().files.clear();
        state().texts.clear();
        state().opens = 0;
        state().modals.clear();
    }
}

void queue_text(std::optional<QString> text) { state().texts.push_back(std::move(text)); }

void queue_modal(std::function<void(QDialog&)> step) { state().modals.push_back(std::move(step)); }

void queue_answer(bool yes) { state().answers.push_back(yes); }

void queue_choice(int index) { state().choices.push_back(index); }

void queue_file(const QString& path) { state().files.push_back(path); }

const std::vector<Shown>& shown() { return state().shown; }

void clear_shown() { state().shown.clear(); }

void reset_test_state() {
    state().answers.clear();
    state().choices.clear();
    state().files.clear();
    state().texts.clear();
    state().opens = 0;
    state().modals.clear();
    state().shown.clear();
    // The folder the dialogs start in is the run's, but a test starts from
    // none as a fresh run does.
    run_state().export_folder.clear();
}

}  // namespace rr::dialogs
