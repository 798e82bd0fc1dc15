// What a tab may reach of the window: the store, the apartment map, the
// snapshot of the current data and the refresh cycle. Tabs know nothing else
// of the application object.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/settings.h"
#include "model/snapshot.h"

class QWidget;

namespace rr {

class Store;

class TabContext {
  public:
    virtual ~TabContext() = default;

    virtual Store& store() = 0;
    // The apartment names of the last refresh.
    virtual const PropMap& prop_map() const = 0;
    std::optional<std::int64_t> prop_id(const QString& choice) const;

    // The snapshot of the data as stored now: the one in hand when nothing
    // can have changed since it was loaded, a fresh one otherwise.
    virtual std::shared_ptr<const Snapshot> current() = 0;
    // After a write: reloads and redraws every tab.
    virtual void refresh() = 0;

    virtual void lodgify_log(const std::string& level, const std::string& message) = 0;
    virtual void export_pdf_report(const std::string& kind) = 0;
    // CSV export of a summary table ("dashboard", "pm", "report").
    virtual void export_report(const std::string& kind) = 0;

    // Runs one operation of a tab. A failure (of the store or anything else)
    // shows an error box with the tab's title and the reason; the window
    // and the form's contents stay as they are. False when it failed.
    bool run(QWidget* parent, const QString& title, const std::function<void()>& f);
};

}  // namespace rr
