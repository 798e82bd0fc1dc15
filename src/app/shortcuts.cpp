// The window's keyboard commands, on whichever tab is shown.
#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QTabWidget>

#include "app/app.h"

namespace rr {

namespace {

QAction* command(App& app, const QString& text, const QKeySequence& key) {
    auto* a = new QAction(text, &app);  // goes with the App on a restore
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    app.root->addAction(a);
    return a;
}

}  // namespace

std::vector<QWidget*> App::pages() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < nb->count(); ++i) {
        QWidget* page = nb->widget(i);
        if (page == tchannels)
            for (int j = 0; j < channels_nb->count(); ++j) out.push_back(channels_nb->widget(j));
        else
            out.push_back(page);
    }
    return out;
}

QWidget* App::shown_page() const {
    QWidget* page = nb->currentWidget();
    return page == tchannels ? channels_nb->currentWidget() : page;
}

void App::show_page(QWidget* page) {
    if (channels_nb->indexOf(page) >= 0) {
        channels_nb->setCurrentWidget(page);
        page = tchannels;
    }
    nb->setCurrentWidget(page);
}

Tab* App::shown_tab() const {
    QWidget* page = shown_page();
    return page ? page->findChild<Tab*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void App::step_page(int delta) {
    const std::vector<QWidget*> all = pages();
    if (all.empty()) return;
    const auto n = static_cast<int>(all.size());
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<std::size_t>(i)] == shown_page()) at = i;
    show_page(all[static_cast<std::size_t>(((at + delta) % n + n) % n)]);
}

void App::shortcuts() {
    connect(command(*this, QStringLiteral("Cerca"), QKeySequence::Find), &QAction::triggered, this,
            [this] {
                if (Tab* t = shown_tab()) t->focus_search();
            });
    connect(command(*this, QStringLiteral("Nuovo"), QKeySequence::New), &QAction::triggered, this,
            [this] {
                if (Tab* t = shown_tab()) t->new_entry();
            });
    connect(command(*this, QStringLiteral("Elimina"), QKeySequence(Qt::Key_Delete)),
            &QAction::triggered, this, [this] {
                if (Tab* t = shown_tab()) t->delete_selection();
            });
    refresh_action = command(*this, QStringLiteral("Aggiorna"), QKeySequence(Qt::Key_F5));
    connect(refresh_action, &QAction::triggered, this, [this] {
        // Read again from the file, whatever the tab shown: another program
        // may have written without this one noticing yet.
        Tab* t = shown_tab();
        run(root, t ? t->title() : QStringLiteral("Aggiorna"), [this] { refresh(); });
    });
    // Ctrl+1 to Ctrl+9, then Ctrl+0 the tenth, as on the keyboard's row.
    for (int i = 0; i < 10; ++i)
        connect(command(*this, QStringLiteral("Scheda %1").arg(i + 1),
                        QKeySequence(Qt::CTRL |
                                     static_cast<Qt::Key>(i < 9 ? Qt::Key_1 + i : Qt::Key_0))),
                &QAction::triggered, this, [this, i] {
                    if (i < nb->count()) nb->setCurrentIndex(i);
                });
    connect(command(*this, QStringLiteral("Scheda precedente"),
                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)),
            &QAction::triggered, this, [this] { step_page(-1); });
    connect(command(*this, QStringLiteral("Scheda successiva"),
                    QKeySequence(Qt::CTRL | Qt::Key_PageDown)),
            &QAction::triggered, this, [this] { step_page(1); });
}

}  // namespace rr
