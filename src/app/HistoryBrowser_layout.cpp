// The History window's widgets, their places and their texts.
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
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/HistoryBrowser.h"
#include "app/QtText.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

namespace {

// Looks up the English text's translation in the language in force.
QString T(std::u16string_view english) { return Q(lang::Translate(english)); }

// The box is read-only and frameless so the hash reads like a label but can be selected and copied
// whole. The fixed font gives every hex digit the width of '0'.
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

// Qt::Window makes the widget a top-level window even when it has a parent. ApplyTexts runs last
// and calls Refresh, so building the window already queries the store.
HistoryBrowser::HistoryBrowser(WindowRecorder& history, std::function<history::ReportUnit()> displayUnit,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), displayUnit_(std::move(displayUnit)) {
    setObjectName(QStringLiteral("historyWindow"));
    resize(980, 760);
    auto* filter = new QHBoxLayout;
    captionSerial = new QLabel(this);
    serialFilter = new QLineEdit(this);
    serialFilter->setObjectName(QStringLiteral("serialFilter"));
    // Five characters fit the largest serial Refresh accepts, 65535.
    serialFilter->setMaxLength(5);
    sinceEnabled = new QCheckBox(this);
    sinceEnabled->setObjectName(QStringLiteral("sinceEnabled"));
    // The date starts one month back and filters only while sinceEnabled is ticked.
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
    // The table's column count comes from the Columns enumerator, one past NoteColumn.
    records = new QTableWidget(0, Columns, listPlace);
    records->setObjectName(QStringLiteral("records"));
    records->setSelectionBehavior(QAbstractItemView::SelectRows);
    records->setSelectionMode(QAbstractItemView::SingleSelection);
    records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    records->horizontalHeader()->setStretchLastSection(true);
    records->verticalHeader()->hide();
    // The list starts sorted by the time column, descending.
    records->sortByColumn(TimeColumn, Qt::DescendingOrder);
    records->setSortingEnabled(true);
    noneLabel = new QLabel(listPlace);
    noneLabel->setObjectName(QStringLiteral("noneLabel"));
    noneLabel->setAlignment(Qt::AlignCenter);
    // The stack holds the table and noneLabel; Refresh picks which one shows.
    listPlace->addWidget(records);
    listPlace->addWidget(noneLabel);

    // The column headers are set by ShowSelected for each record, since the third one changes.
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

    // Stretch factors share the spare height: list 3, details 4, edits 1.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(listPlace, 3);
    layout->addWidget(MakeFacts());
    layout->addWidget(details, 4);
    // Caption registers the label in captions_ so ApplyTexts can translate it later.
    layout->addWidget(Caption(text::TagAndNoteEdits));
    layout->addWidget(edits, 1);
    layout->addLayout(edit);
    layout->addWidget(problemLabel);

    connect(refreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    // Ticking or unticking the date box refreshes either way; a date change refreshes only while
    // the box is ticked.
    connect(serialFilter, &QLineEdit::returnPressed, this, [this] { Refresh(); });
    connect(sinceEnabled, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(sinceDate, &QDateEdit::dateChanged, this, [this] {
        if (sinceEnabled->isChecked()) Refresh();
    });
    connect(records, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    // A header click re-sorts the rows, and the details are reread from whatever row is selected
    // afterwards.
    connect(records->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { ShowSelected(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveTagAndNote(); });
    ApplyTexts();
}

// Keeps the label with its English text so ApplyTexts can set it in any language.
QLabel* HistoryBrowser::Caption(std::u16string_view english) {
    auto* caption = new QLabel(this);
    captions_.emplace_back(caption, english);
    return caption;
}

// Builds a six-row grid with captions in columns 0 and 2 and values in 1 and 3. Wide values span
// columns 1 to 3, and columns 1 and 3 take the spare width. The SHA-256 caption is fixed text and
// is not in captions_.
QWidget* HistoryBrowser::MakeFacts() {
    auto* facts = new QWidget(this);
    facts->setObjectName(QStringLiteral("facts"));
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    // Fact labels can be selected with the mouse so their text can be copied.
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

// Sets every caption in the language in force. It ends with Refresh so the table cells built from
// translated texts, such as "Unknown", are rebuilt in that language too.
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

