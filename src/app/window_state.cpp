#include "app/window_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <map>

#include "app/app.h"

namespace rr {

namespace {

namespace fs = std::filesystem;

const QString GEOMETRY = QStringLiteral("window/geometry");
const QString MAXIMIZED = QStringLiteral("window/maximized");
const QString TAB = QStringLiteral("window/tab");
const QString PAGE = QStringLiteral("window/page");
const QString CHOICES = QStringLiteral("choices");

// How much of the window's top must lie on a screen for it to be reached
// and moved: most of a title bar's width, a few pixels of its height.
constexpr int REACH_WIDTH = 120;
constexpr int REACH_HEIGHT = 16;

QString page_title(QTabWidget* nb, QWidget* page) {
    const int i = nb->indexOf(page);
    return i >= 0 ? nb->tabText(i) : QString();
}

int index_of_title(QTabWidget* nb, const QString& title) {
    for (int i = 0; i < nb->count(); ++i)
        if (nb->tabText(i) == title) return i;
    return -1;
}

}  // namespace

fs::path window_state_file(const fs::path& db) {
    return (db.has_parent_path() ? db.parent_path() : fs::path(".")) / WINDOW_STATE_FILE;
}

std::optional<QRect> remembered_geometry(const std::optional<QRect>& saved,
                                         const QList<QRect>& screens) {
    if (!saved || !saved->isValid()) return std::nullopt;
    const QRect top(saved->left(), saved->top(), saved->width(), REACH_HEIGHT);
    for (const QRect& s : screens) {
        const QRect on = top.intersected(s);
        if (on.width() >= std::min(REACH_WIDTH, saved->width()) && on.height() >= REACH_HEIGHT)
            return *saved;
    }
    if (screens.isEmpty()) return std::nullopt;
    QRect r(QPoint(0, 0), saved->size());
    r.moveCenter(screens.front().center());
    // Never above or left of the screen, where the title bar would hide.
    r.moveTopLeft(QPoint(std::max(r.left(), screens.front().left()),
                         std::max(r.top(), screens.front().top())));
    return r;
}

void place_window(QMainWindow* window, const std::optional<QRect>& saved) {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) screens << s->availableGeometry();
    if (auto r = remembered_geometry(saved, screens)) window->setGeometry(*r);
}

void save_window_state(const App& app, const fs::path& file) {
    {
        // Created private before QSettings writes it, which keeps the mode.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    QSettings st(QString::fromStdString(file.string()), QSettings::IniFormat);
    st.clear();
    const QMainWindow* w = app.root;
    const bool maximized = w->isMaximized();
    st.setValue(GEOMETRY, maximized ? w->normalGeometry() : w->geometry());
    st.setValue(MAXIMIZED, maximized);
    st.setValue(TAB, page_title(app.nb, app.nb->currentWidget()));
    st.setValue(PAGE, page_title(app.channels_nb, app.channels_nb->currentWidget()));
    st.beginGroup(CHOICES);
    for (Tab* t : app.all_tabs())
        for (const auto& [key, value] : t->choices()) st.setValue(key, value);
    st.endGroup();
    st.sync();
    ::chmod(file.c_str(), 0600);
}

void restore_window_state(App& app, const fs::path& file) {
    restore_window_place(app, file);
    restore_window_choices(app, file);
}

void restore_window_place(App& app, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return place_window(app.root, std::nullopt);
    QSettings st(QString::fromStdString(file.string()), QSettings::IniFormat);
    if (st.status() != QSettings::NoError) return place_window(app.root, std::nullopt);

    const QVariant g = st.value(GEOMETRY);
    place_window(app.root, g.canConvert<QRect>() && g.toRect().isValid()
                               ? std::optional<QRect>(g.toRect())
                               : std::nullopt);
    if (st.value(MAXIMIZED).toBool())
        app.root->setWindowState(app.root->windowState() | Qt::WindowMaximized);

    if (int i = index_of_title(app.channels_nb, st.value(PAGE).toString()); i >= 0)
        app.channels_nb->setCurrentIndex(i);
    if (int i = index_of_title(app.nb, st.value(TAB).toString()); i >= 0)
        app.nb->setCurrentIndex(i);
}

void restore_window_choices(App& app, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    QSettings st(QString::fromStdString(file.string()), QSettings::IniFormat);
    if (st.status() != QSettings::NoError) return;
    st.beginGroup(CHOICES);
    std::map<QString, QString> kept;
    for (const QString& key : st.allKeys()) kept[key] = st.value(key).toString();
    st.endGroup();
    for (Tab* t : app.all_tabs()) t->restore_choices(kept);
}

}  // namespace rr
