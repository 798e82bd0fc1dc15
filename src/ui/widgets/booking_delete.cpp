#include "ui/widgets/booking_delete.h"

#include <QString>

#include "base/numbers.h"
#include "model/booking_records.h"
#include "model/form_guards.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/widgets.h"

namespace rr {

bool delete_bookings_asked(TabContext& ctx, QWidget* parent, const std::vector<std::int64_t>& ids,
                           const std::function<void()>& after) {
    bool deleted = false;
    ctx.run(parent, QStringLiteral("Elimina prenotazioni"), [&] {
        DeletePlan plan = plan_delete(ctx.store(), ids);
        if (plan.rows.empty()) return;
        if (!ctx.ask_yes_no(parent, QStringLiteral("Elimina prenotazioni"),
                            q(delete_question(plan))))
            return;
        std::vector<MonthTouched> touched;
        for (const Row& r : plan.rows)
            if (auto pid = reads_whole(r.get("property_id")))
                touched.push_back({*pid, r.get("checkin").text()});
        if (!ctx.closed_months_allowed(parent, touched)) return;
        DeleteOutcome out = delete_bookings(ctx.store(), plan);
        deleted = out.deleted > 0;
        ctx.refresh();
        if (after) after();
        ctx.lodgify_log("OK", delete_log_text(out));
        ctx.information(parent, QStringLiteral("Elimina prenotazioni"), q(delete_info_text(out)));
    });
    return deleted;
}

}  // namespace rr
