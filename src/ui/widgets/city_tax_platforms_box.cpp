#include "ui/widgets/city_tax_platforms_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/text.h"
#include "model/booking_records.h"
#include "model/platform_defaults.h"
#include "ui/frame/style.h"
#include "ui/widgets/widgets.h"

namespace rr {

CityTaxPlatformsBox::CityTaxPlatformsBox(Store& store,
                                         std::function<bool(const std::function<void()>&)> run,
                                         QWidget* parent)
    : QFrame(parent), store_(store), run_(std::move(run)) {
    setObjectName(style::BOX);
    // One line, so that the settings above keep their room at the smallest window.
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 3, 16, 3);
    row_->setSpacing(14);
    auto* title = new QLabel(QString::fromUtf8(CITY_TAX_BY_LABEL), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(11);
    title->setFont(f);
    const QString hint = QStringLiteral(
        "Spuntata: il portale riscuote l'imposta per il comune. Vale per le nuove prenotazioni "
        "della piattaforma; ognuna si cambia nel suo modulo.");
    title->setToolTip(hint);
    row_->addWidget(title);
    new_platform = entry(this, 16);
    new_platform->setObjectName(QStringLiteral("city_tax_new_platform"));
    new_platform->setPlaceholderText(QStringLiteral("Altra piattaforma"));
    new_platform->setToolTip(hint);
    row_->addWidget(new_platform);
    add_button = new QPushButton(QStringLiteral("Aggiungi"), this);
    row_->addWidget(add_button);
    row_->addStretch(1);
    connect(add_button, &QPushButton::clicked, this, &CityTaxPlatformsBox::add_platform);
}

void CityTaxPlatformsBox::load() {
    for (QCheckBox* c : checks) delete c;
    checks.clear();
    std::vector<PlatformDefault> rows;
    run_([&] { rows = platform_defaults(store_); });
    for (const PlatformDefault& d : rows) {
        auto* c = new QCheckBox(QStringLiteral("Portale: %1").arg(q(d.platform)), this);
        c->setChecked(d.portal_collects_city_tax);
        row_->insertWidget(static_cast<int>(checks.size()) + 1, c);
        checks.push_back(c);
        connect(c, &QCheckBox::toggled, this, [this, d](bool on) {
            run_([&] {
                // The withholding flag as stored now, not as it was loaded.
                PlatformDefault now = d;
                for (const PlatformDefault& r : platform_defaults(store_))
                    if (r.platform == d.platform) now = r;
                now.portal_collects_city_tax = on;
                save_platform_default(store_, now);
            });
        });
    }
    // Made after the field and its button, the boxes still come first for Tab.
    if (!checks.empty()) {
        for (std::size_t i = 1; i < checks.size(); ++i) setTabOrder(checks[i - 1], checks[i]);
        setTabOrder(checks.back(), new_platform);
        setTabOrder(new_platform, add_button);
    }
}

void CityTaxPlatformsBox::add_platform() {
    const std::string name = trim(u(new_platform->text()));
    if (name.empty()) return;
    const bool done = run_([&] {
        PlatformDefault d;
        for (const PlatformDefault& r : platform_defaults(store_))
            if (r.platform == name) d = r;
        d.platform = name;
        d.portal_collects_city_tax = true;
        save_platform_default(store_, d);
    });
    if (done) {
        new_platform->clear();
        load();
    }
}

}  // namespace rr
