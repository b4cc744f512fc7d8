/*
 * Turns one history record into the texts the History window shows. Captions are translated when
 * each function is called, times carry their UTC offset, and pressures appear in the report unit
 * beside pascals. DetailsOf builds its rows in a fixed order: the read time, then one row per
 * configuration field comparing the as-found value with the as-left or to-write value, then, for a
 * zero correction, the offset and error rows. The local helpers translate and convert strings.
 * PressureText formats both the field values and the zero rows.
 */
#include "app/HistoryDetails.h"

#include <algorithm>
#include <cstdlib>

#include "app/QtText.h"
#include "config/ConfigurationFields.h"
#include "config/Units.h"
#include "history/Changes.h"
#include "history/RecordJson.h"
#include "lang/Lang.h"
#include "lang/Texts.h"
#include "platform/NumberText.h"

namespace historyview {
namespace {

QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Looks the field up by index with at(), so an index past the table throws std::out_of_range. An
// output field gets a 1-based prefix: output 0 reads as the translated "Output", then 1, then the
// caption.
QString FieldName(size_t index) {
    const config::ConfigurationField& field = config::ConfigurationFields.at(index);
    const QString caption = T(history::FieldCaption(field));
    if (!config::IsOutputField(field)) return caption;
    return T(text::Output) + u' ' + QString::number(field.output + 1) + u' ' + caption;
}

QString FieldValue(const history::Field& field, const history::ReportUnit& unit) {
    switch (field.kind) {
        case history::FieldKind::Pressure: return PressureText(field.value, unit);
        // Gravity keeps its own fixed unit with one decimal and ignores the report unit's factor.
        case history::FieldKind::Gravity: return Utf8(platform::FormatFixed(field.value, 1)) + QStringLiteral(" kg/m^3");
        case history::FieldKind::Mode: {
            static constexpr std::u16string_view modes[] = {text::ModeOff, text::ModeCompression, text::ModeExtraction,
                                                            text::ModeCorrectValue, text::ModeErrorValue};
            // The cast truncates the stored value. A mode outside 0..4, the five entries of modes,
            // is shown as its bare number, so 7 gives "7".
            const int mode = static_cast<int>(field.value);
            return mode >= 0 && mode < 5 ? T(modes[mode]) : QString::number(mode);
        }
    }
    // Reached only when kind holds no listed enumerator; the cell stays empty.
    return {};
}

// An absent pressure shows the translated Unknown rather than an empty cell.
QString Pressure(const std::optional<float>& pa, const history::ReportUnit& unit) {
    return pa ? PressureText(*pa, unit) : T(text::Unknown);
}

QString Change(const std::string& before, const std::string& after) {
    // Each side is put in curly quotes with an arrow between them; an empty string shows as empty
    // quotes.
    return QStringLiteral("\u201C%1\u201D \u2192 \u201C%2\u201D").arg(Utf8(before), Utf8(after));
}

}  // namespace

QString OperationText(history::Operation operation) {
    switch (operation) {
        case history::Operation::Read: return T(text::ReadConfiguration);
        case history::Operation::Write: return T(text::WriteConfiguration);
        case history::Operation::ZeroCorrection: return T(text::ZeroCorrection);
    }
    return {};
}

QString ResultText(const history::Record& r, bool withStep) {
    QString result;
    switch (r.result) {
        case history::Result::Done: result = T(text::ResultDone); break;
        case history::Result::Verified: result = T(text::ResultVerified); break;
        case history::Result::Failed: result = T(text::ResultFailed); break;
        case history::Result::Interrupted: result = T(text::ResultInterrupted); break;
        // An operation that started but has no recorded outcome reads the same as an unknown one.
        case history::Result::Started:
        case history::Result::Unknown: result = T(text::ResultUnknown); break;
    }
    // The step is added only when the caller asks for it and the record names one.
    if (withStep && !r.failedStep.empty()) result += QStringLiteral(": ") + Utf8(r.failedStep);
    return result;
}

QString TimeWithOffset(int64_t utcMs, int32_t offsetMinutes) {
    // The magnitude and the sign are formatted apart. For -330, minutes is 330, 330/60 is 5 and
    // 330%60 is 30, giving "UTC-05:30".
    const int32_t minutes = std::abs(offsetMinutes);
    return Utf8(history::ShortTime(utcMs, offsetMinutes)) +
           QStringLiteral(" UTC%1%2:%3")
               .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString UserAtHost(const std::string& user, const std::string& host) {
    // Without a host only the user is shown, with no trailing '@'.
    return host.empty() ? Utf8(user) : Utf8(user) + u'@' + Utf8(host);
}

QString PressureText(float pa, const history::ReportUnit& unit) {
    // The pascal value is multiplied by unit.factor and rounded to unit.decimals; the shortest
    // exact pascal text follows in parentheses.
    return Q(config::FormatNumber(double(pa) * unit.factor, unit.decimals)) + u' ' + Utf8(unit.text) +
           QStringLiteral(" (") + Utf8(platform::ShortestText(pa)) + QStringLiteral(" Pa)");
}

Details DetailsOf(const history::Record& r, const history::ReportUnit& unit) {
    Details details;
    auto add = [&details](QString field, QString found, QString left, bool changed) {
        details.rows.push_back({std::move(field), std::move(found), std::move(left), changed});
    };
    // The read-time row appears only when the as-found time is known; its third column stays
    // empty.
    if (r.asFoundTimeUtcMs) add(T(text::ReadAt), TimeWithOffset(*r.asFoundTimeUtcMs, r.utcOffsetMinutes), {}, false);

    // The third column: what was left, else what was to be written when nothing is known to
    // have been left.
    const std::optional<device::DeviceConfiguration>& left = r.asLeft ? r.asLeft : r.toWrite;
    // Flags the third column as planned rather than actual: there is no as-left, and either a
    // configuration was to be written or a zero offset was to be written with no offset known
    // afterwards.
    details.leftIsToWrite = !r.asLeft && (r.toWrite || (!r.zeroOffsetAfter && r.zeroOffsetToWrite));
    if (r.asFound || left) {
        const auto fields = [](const std::optional<device::DeviceConfiguration>& c) {
            return c ? history::FieldsOf(*c) : std::vector<history::Field>{};
        };
        const std::vector<history::Field> found = fields(r.asFound), after = fields(left);
        // Sized to the longer list so a missing side shows Unknown. For example, 10 found fields
        // with no left side give 10 rows, each left cell Unknown and none marked changed.
        std::vector<bool> changed(std::max(found.size(), after.size()), false);
        // Changes are marked only when both sides are known; each returned index must be below the
        // size of changed.
        if (r.asFound && left)
            for (const history::FieldChange& c : history::Changes(*r.asFound, *left)) changed[c.index] = true;
        for (size_t i = 0; i < changed.size(); ++i)
            add(FieldName(i), i < found.size() ? FieldValue(found[i], unit) : T(text::Unknown),
                i < after.size() ? FieldValue(after[i], unit) : T(text::Unknown), changed[i]);
    }
    if (r.operation == history::Operation::ZeroCorrection) {
        // The offset read afterwards wins; otherwise the offset that was to be written is shown.
        const std::optional<float>& offsetLeft = r.zeroOffsetAfter ? r.zeroOffsetAfter : r.zeroOffsetToWrite;
        // Marked changed only when both offsets are known and differ.
        add(T(text::ZeroOffset), Pressure(r.zeroOffsetBefore, unit), Pressure(offsetLeft, unit),
            r.zeroOffsetBefore && offsetLeft && *r.zeroOffsetBefore != *offsetLeft);
        // The error is a single measurement, so it has no third column.
        add(T(text::ZeroError), Pressure(r.zeroError, unit), {}, false);
    }
    return details;
}

QStringList AnnotationLines(const history::Record& r) {
    QStringList lines;
    // One line per annotation, in the order the record stores them, with two spaces between parts.
    for (const history::Annotation& a : r.annotations)
        lines << QStringLiteral("%1  %2  %3: %4  %5: %6")
                     .arg(TimeWithOffset(a.timeUtcMs, a.utcOffsetMinutes), UserAtHost(a.user, a.host), T(text::Tag),
                          Change(a.oldTag, a.tag), T(text::Note), Change(a.oldNote, a.note));
    return lines;
}

}  // namespace historyview
