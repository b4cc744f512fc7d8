#include "app/HistoryBrowser.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/HistoryDetails.h"
#include "app/QtText.h"
#include "app/WindowRecorder.h"
#include "history/HistoryStore.h"
#include "history/RecordJson.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

namespace {

QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

constexpr int UidRole = Qt::UserRole;
enum Column { TimeColumn, SerialColumn, TagColumn, OperationColumn, ResultColumn, UserColumn, NoteColumn, Columns };

QLineEdit* HashBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for a whole SHA-256 in hex.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(66, u'0')));
    return box;
}

}  // namespace

HistoryBrowser::HistoryBrowser(WindowRecorder& history, std::function<history::ReportUnit()> displayUnit,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), displayUnit_(std::move(displayUnit)) {
    setObjectName(QStringLiteral("historyWindow"));
    resize(980, 760);
    auto* filter = new QHBoxLayout;
    captionSerial = new QLabel(this);
    serialFilter = new QLineEdit(this);
    serialFilter->setObjectName(QStringLiteral("serialFilter"));
    serialFilter->setMaxLength(5);
    sinceEnabled = new QCheckBox(this);
    sinceEnabled->setObjectName(QStringLiteral("sinceEnabled"));
    sinceDate = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    sinceDate->setObjectName(QStringLiteral("sinceDate"));
    sinceDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    sinceDate->setCalendarPopup(true);
    refreshButton = new QPushButton(this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    for (QWidget* w : std::initializer_list<QWidget*>{captionSerial, serialFilter, sinceEnabled, sinceDate, refreshButton})
        filter->addWidget(w);
    filter->addStretch(1);

    listPlace = new QStackedWidget(this);
    records = new QTableWidget(0, Columns, listPlace);
    records->setObjectName(QStringLiteral("records"));
    records->setSelectionBehavior(QAbstractItemView::SelectRows);
    records->setSelectionMode(QAbstractItemView::SingleSelection);
    records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    records->horizontalHeader()->setStretchLastSection(true);
    records->verticalHeader()->hide();
    records->sortByColumn(TimeColumn, Qt::DescendingOrder);
    records->setSortingEnabled(true);
    noneLabel = new QLabel(listPlace);
    noneLabel->setObjectName(QStringLiteral("noneLabel"));
    noneLabel->setAlignment(Qt::AlignCenter);
    listPlace->addWidget(records);
    listPlace->addWidget(noneLabel);

    details = new QTableWidget(0, 3, this);
    details->setObjectName(QStringLiteral("details"));
    details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    details->verticalHeader()->hide();
    edits = new QListWidget(this);
    edits->setObjectName(QStringLiteral("edits"));

    auto* edit = new QHBoxLayout;
    captionTag = new QLabel(this);
    tagBox = new QLineEdit(this);
    tagBox->setObjectName(QStringLiteral("tagBox"));
    captionNote = new QLabel(this);
    noteBox = new QLineEdit(this);
    noteBox->setObjectName(QStringLiteral("noteBox"));
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    edit->addWidget(captionTag);
    edit->addWidget(tagBox, 1);
    edit->addWidget(captionNote);
    edit->addWidget(noteBox, 2);
    edit->addWidget(saveButton);

    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setWordWrap(true);
    problemLabel->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(listPlace, 3);
    layout->addWidget(MakeFacts());
    layout->addWidget(details, 4);
    layout->addWidget(Caption(text::TagAndNoteEdits));
    layout->addWidget(edits, 1);
    layout->addLayout(edit);
    layout->addWidget(problemLabel);

    connect(refreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(serialFilter, &QLineEdit::returnPressed, this, [this] { Refresh(); });
    connect(sinceEnabled, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(sinceDate, &QDateEdit::dateChanged, this, [this] {
        if (sinceEnabled->isChecked()) Refresh();
    });
    connect(records, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    connect(records->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { ShowSelected(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveTagAndNote(); });
    ApplyTexts();
}

QLabel* HistoryBrowser::Caption(std::u16string_view english) {
    auto* caption = new QLabel(this);
    captions_.emplace_back(caption, english);
    return caption;
}

QWidget* HistoryBrowser::MakeFacts() {
    auto* facts = new QWidget(this);
    facts->setObjectName(QStringLiteral("facts"));
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    auto fact = [facts](const char* name) {
        auto* label = new QLabel(facts);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    factTime = fact("factTime");
    factSerial = fact("factSerial");
    factResult = fact("factResult");
    factUser = fact("factUser");
    factProgram = fact("factProgram");
    factFile = fact("factFile");
    fileHash = HashBox(facts, "fileHash");
    recordHash = HashBox(facts, "recordHash");
    grid->addWidget(Caption(text::Time), 0, 0);
    grid->addWidget(factTime, 0, 1);
    grid->addWidget(Caption(text::SerialNumber), 0, 2);
    grid->addWidget(factSerial, 0, 3);
    grid->addWidget(Caption(text::Result), 1, 0);
    grid->addWidget(factResult, 1, 1, 1, 3);
    grid->addWidget(Caption(text::User), 2, 0);
    grid->addWidget(factUser, 2, 1);
    grid->addWidget(Caption(text::ProgramVersion), 2, 2);
    grid->addWidget(factProgram, 2, 3);
    grid->addWidget(Caption(text::ConfigurationFile), 3, 0);
    grid->addWidget(factFile, 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("SHA-256"), facts), 4, 0);
    grid->addWidget(fileHash, 4, 1, 1, 3);
    grid->addWidget(Caption(text::Record), 5, 0);
    grid->addWidget(recordHash, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return facts;
}

void HistoryBrowser::ApplyTexts() {
    setWindowTitle(T(text::History));
    captionSerial->setText(T(text::SerialNumber) + u':');
    sinceEnabled->setText(T(text::Since));
    refreshButton->setText(T(text::Refresh));
    records->setHorizontalHeaderLabels({T(text::Time), T(text::SerialNumber), T(text::Tag), T(text::Operation),
                                        T(text::Result), T(text::User), T(text::Note)});
    noneLabel->setText(T(text::NoRecordsMatch));
    for (const auto& [caption, english] : captions_) caption->setText(T(english) + u':');
    captionTag->setText(T(text::Tag) + u':');
    captionNote->setText(T(text::Note) + u':');
    saveButton->setText(T(text::SaveTagAndNote));
    Refresh();
}

void HistoryBrowser::Refresh() {
    history::Filter filter;
    bool ok = false;
    const uint serial = serialFilter->text().trimmed().toUInt(&ok);
    if (ok && serial <= 0xFFFF) filter.serial = static_cast<uint16_t>(serial);
    if (sinceEnabled->isChecked())
        filter.sinceUtcMs = history::ParseTime(sinceDate->date().toString(Qt::ISODate).toStdString());
    filter.limit = 1000;
    shown_.clear();
    std::string error;
    history::HistoryStore* store = history_.recorder().Store(error);
    if (store != nullptr) error = store->Query(filter, shown_);
    std::string problem = history_.problem();
    if (!error.empty()) problem = error;
    problemLabel->setText(Utf8(problem));
    problemLabel->setVisible(!problem.empty());

    {
        // The list is rebuilt in silence; the details follow once, below, whatever the selection did.
        const QSignalBlocker quiet(records);
        records->setSortingEnabled(false);
        records->clearSelection();
        records->setRowCount(static_cast<int>(shown_.size()));
        for (size_t i = 0; i < shown_.size(); ++i) {
            const history::Record& r = shown_[i];
            const QString cells[] = {Utf8(history::ShortTime(r.timeUtcMs, r.utcOffsetMinutes)), QString(), Utf8(r.tag),
                                     historyview::OperationText(r.operation), historyview::ResultText(r),
                                     historyview::UserAtHost(r.user, r.host), Utf8(r.note)};
            for (int c = 0; c < Columns; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c == SerialColumn) {
                    if (r.serial) item->setData(Qt::DisplayRole, int(*r.serial));  // sorts as a number
                    else item->setText(T(text::Unknown));
                }
                if (c == TimeColumn) item->setData(UidRole, Utf8(r.uid));
                records->setItem(static_cast<int>(i), c, item);
            }
        }
        records->setSortingEnabled(true);
        int keep = -1, newest = -1;
        for (int row = 0; row < records->rowCount(); ++row) {
            const QString uid = records->item(row, TimeColumn)->data(UidRole).toString();
            if (uid == Utf8(shownUid_)) keep = row;
            if (uid == Utf8(shown_.empty() ? std::string() : shown_.front().uid)) newest = row;
        }
        if (keep < 0) keep = newest;
        if (keep >= 0) records->selectRow(keep);
    }
    if (!shown_.empty()) records->resizeColumnsToContents();
    listPlace->setCurrentWidget(shown_.empty() ? static_cast<QWidget*>(noneLabel) : records);
    ShowSelected();
}

const history::Record* HistoryBrowser::Selected() const {
    const QList<QTableWidgetItem*> chosen = records->selectedItems();
    if (chosen.isEmpty()) return nullptr;
    const QTableWidgetItem* first = records->item(chosen.front()->row(), TimeColumn);
    const std::string uid = first != nullptr ? first->data(UidRole).toString().toStdString() : std::string();
    for (const history::Record& r : shown_)
        if (r.uid == uid) return &r;
    return nullptr;
}

void HistoryBrowser::ClearDetails() {
    for (QLabel* fact : {factTime, factSerial, factResult, factUser, factProgram, factFile}) fact->clear();
    fileHash->clear();
    recordHash->clear();
    details->setRowCount(0);
    edits->clear();
}

void HistoryBrowser::ShowSelected() {
    ClearDetails();
    const history::Record* selected = Selected();
    tagBox->setEnabled(selected != nullptr);
    noteBox->setEnabled(selected != nullptr);
    saveButton->setEnabled(selected != nullptr);
    if (selected == nullptr) {
        shownUid_.clear();
        tagBox->clear();
        noteBox->clear();
        return;
    }
    const history::Record& r = *selected;
    // Texts typed and not yet saved stay while the same operation stays selected.
    const bool typing = r.uid == shownUid_ && (tagBox->isModified() || noteBox->isModified());
    shownUid_ = r.uid;
    if (!typing) {
        tagBox->setText(Utf8(r.tag));
        noteBox->setText(Utf8(r.note));
    }
    factTime->setText(historyview::TimeWithOffset(r.timeUtcMs, r.utcOffsetMinutes));
    factSerial->setText(r.serial ? QString::number(*r.serial) : T(text::Unknown));
    factResult->setText(historyview::OperationText(r.operation) + QStringLiteral(": ") +
                        historyview::ResultText(r, true));
    factUser->setText(historyview::UserAtHost(r.user, r.host));
    factProgram->setText(Utf8(r.program + " " + r.version));
    factFile->setText(Utf8(r.fileName));
    fileHash->setText(Utf8(r.fileSha256));
    recordHash->setText(Utf8(r.lastHash.empty() ? r.hash : r.lastHash));
    fileHash->setCursorPosition(0);
    recordHash->setCursorPosition(0);

    const historyview::Details shown = historyview::DetailsOf(r, displayUnit_());
    details->setHorizontalHeaderLabels(
        {T(text::Field), T(text::AsFound), T(shown.leftIsToWrite ? text::ToWrite : text::AsLeft)});
    details->setRowCount(static_cast<int>(shown.rows.size()));
    for (size_t i = 0; i < shown.rows.size(); ++i) {
        const historyview::DetailRow& row = shown.rows[i];
        const QString cells[] = {row.field, row.found, row.left};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (row.changed) {  // the changed fields stand out
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(255, 236, 160));
            }
            details->setItem(static_cast<int>(i), c, item);
        }
    }
    edits->addItems(historyview::AnnotationLines(r));
}

void HistoryBrowser::SaveTagAndNote() {
    // The operation the details show, by its uid: the list may have changed under it.
    const auto target = std::find_if(shown_.begin(), shown_.end(),
                                     [this](const history::Record& r) { return r.uid == shownUid_; });
    if (shownUid_.empty() || target == shown_.end()) return;
    // An annotation record, with the texts it replaces: the record itself is never rewritten.
    const std::string error = history_.Annotate(*target, tagBox->text().toStdString(), noteBox->text().toStdString());
    if (error.empty()) {
        tagBox->setModified(false);
        noteBox->setModified(false);
    }
    Refresh();
    if (!error.empty()) {
        problemLabel->setText(Utf8(error));
        problemLabel->show();
    }
}
