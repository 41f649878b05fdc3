/*
 * Builds and lays out the Step 1 page. It has the typed-path row, the search and exclude folder
 * lists with their buttons and pop-up menus, the sub-folder switch, the include and exclude format
 * rows and the scan button. Each list entry shows PathText of a path but stores the path's bytes
 * under Qt::UserRole, and every comparison works on those bytes. The protected set lives in
 * protectedFolders_, read from [Protected] Folders and written back on each toggle. The sub-folder
 * switch is written to [SubFolder] whenever it flips. Positions are in twips and recomputed by
 * ApplyLayout on every resize; eventFilter handles Delete, right clicks, caption clicks and
 * selecting the prompt on focus.
 */
#include "setup/Step1Panel.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "scan/SearchRoots.h"
#include "scan/PathExists.h"
#include "setup/FolderListRules.h"
#include "widgets/FormatCaptionLabel.h"
#include "setup/IniFile.h"
#include "fileops/ProtectedFolders.h"
#include "setup/frmFormats.h"
#include "widgets/PathText.h"
#include "widgets/PictureButton.h"
#include "widgets/Prompter.h"
#include "widgets/frmImage.h"
#include "widgets/Twips.h"

namespace tallowmere {

// The line edit starts with this as real text, not a placeholder; ResetTypedPath restores it and
// eventFilter compares against it.
const QString Step1Panel::kTypedPathPrompt = QStringLiteral(" Or Enter Folder Path here");

namespace {

// Messages shown through the prompter when an add is refused.
const QString kMaximumReached = QStringLiteral("Maximum allowed folders reached!");
const QString kAlreadyListed = QStringLiteral("Folder already exists in the list!");
const QString kExcludedByParent = QStringLiteral("This folder is already excluded through its parent folder!");
const QString kPathMissing = QStringLiteral("Specified path does not exists or inaccessible!");

// Colours of the window definitions, &H00BBGGRR& turned into RGB.
const QColor kTypedPathBack(0xE4, 0xF1, 0xF8);
// Background and text colours of the two format boxes, applied in CreateFormatRows.
const QColor kFormatBoxBack(0xE0, 0xE0, 0xE0);
const QColor kFormatText(0x40, 0x40, 0x40);

// Fixed twip sizes of the scan button and the formats picture; ApplyLayout centres both
// horizontally.
constexpr double kScanWidth = 3225;
constexpr double kScanHeight = 1095;
constexpr double kImageFormatsWidth = 2535;
constexpr double kImageFormatsHeight = 210;

// Places a control from twips; a negative width or height (a very small window) becomes 0.
void Place(QWidget* widget, double left, double top, double width, double height)
{
    // Only width and height are clamped; left and top pass to TwipsRect as computed.
    widget->setGeometry(TwipsRect(left, top, std::max(0.0, width), std::max(0.0, height)));
}

// The bytes AppendFolder stored, not the shown text, which PathText may render differently.
std::string EntryOf(const QListWidgetItem& item) { return item.data(Qt::UserRole).toByteArray().toStdString(); }

// In list order, one entry per row.
std::vector<std::string> Entries(const QListWidget* list)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) entries.push_back(EntryOf(*list->item(row)));
    return entries;
}

// An exact byte comparison: an entry matches only when it equals a stored path byte for byte.
bool IsProtectedFolder(const std::vector<std::string>& protectedFolders, const std::string& folder)
{
    return std::find(protectedFolders.begin(), protectedFolders.end(), folder) != protectedFolders.end();
}

// A small padlock, drawn so that it needs no icon theme.
QIcon LockIcon()
{
    // A 16 by 16 transparent pixmap; the arc's span is in sixteenths of a degree, so 180 * 16
    // draws the upper half as the shackle. The two short lines form its legs and the filled
    // rectangle is the body.
    QPixmap lock(16, 16);
    lock.fill(Qt::transparent);
    QPainter painter(&lock);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    painter.drawArc(QRectF(4, 1, 8, 10), 0, 180 * 16);
    painter.drawLine(QPointF(4, 6), QPointF(4, 8));
    painter.drawLine(QPointF(12, 6), QPointF(12, 8));
    painter.fillRect(QRectF(2.5, 7.5, 11, 8), QColor(0xC0, 0x90, 0x20));
    return QIcon(lock);
}

// QFile::encodeName gives the local file-name bytes, the form the folder rules and the stored
// entries use.
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

Step1Panel::Step1Panel(const frmImage& images, Prompter& prompter, std::string settingsFolder, QWidget* parent)
    : QWidget(parent), images_(images), prompter_(prompter), settingsFolder_(std::move(settingsFolder))
{
    setObjectName(QStringLiteral("picStep1"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Created in the order the keyboard visits them.
    CreateFolderRow();
    CreateFolderFrames();
    CreateSwitch();
    CreateFormatRows();
    CreateMenus();
    // Must follow CreateSwitch, since ShowSwitch sets the pictures and checked state of
    // imgCheckSubFolders.
    ShowSwitch(false);
    // The starting size is 12735 by 6615 twips; every later size change goes through resizeEvent
    // into ApplyLayout.
    resize(TwipsToPixels(12735), TwipsToPixels(6615));
}

PictureButton* Step1Panel::MakeButton(QWidget* parent, const QString& name, const QString& normalPicture,
                                      const QString& litPicture, const QString& toolTip)
{
    // The button looks its normal and lit pictures up by name in images_.
    auto* button = new PictureButton(images_, normalPicture, litPicture, toolTip, parent);
    button->setObjectName(name);
    return button;
}

void Step1Panel::CreateFolderRow()
{
    imgSelectFolder = MakeButton(this, QStringLiteral("imgSelectFolder"), QStringLiteral("imgSelectFolder"),
                                 QStringLiteral("imgSelectFolderClick"),
                                 QStringLiteral("Choose the folders you want to search"));
    // This button and cmdAddFolder both run AddSearchFolder.
    connect(imgSelectFolder, &QAbstractButton::clicked, this, &Step1Panel::AddSearchFolder);

    txtFolderPatch = new QLineEdit(kTypedPathPrompt, this);
    txtFolderPatch->setObjectName(QStringLiteral("txtFolderPatch"));
    txtFolderPatch->setFrame(false);
    txtFolderPatch->setAccessibleName(QStringLiteral("Folder path"));
    QPalette typedPalette = txtFolderPatch->palette();
    typedPalette.setColor(QPalette::Base, kTypedPathBack);
    txtFolderPatch->setPalette(typedPalette);
    QFont typedFont = txtFolderPatch->font();
    typedFont.setPixelSize(13);  // 9.75 points at 96 dpi
    txtFolderPatch->setFont(typedFont);
    // Watched so that focusing the field while it shows the prompt selects it.
    txtFolderPatch->installEventFilter(this);
    // Return in the field and the small add button both run AddTypedFolder.
    connect(txtFolderPatch, &QLineEdit::returnPressed, this, &Step1Panel::AddTypedFolder);

    picAddFolderSmall = MakeButton(this, QStringLiteral("picAddFolderSmall"), QStringLiteral("imgAddSmallNormal"),
                                   QStringLiteral("imgAddSmallClick"), QStringLiteral("Add Folder"));
    connect(picAddFolderSmall, &QAbstractButton::clicked, this, &Step1Panel::AddTypedFolder);

    picRemoveFolderSmall = MakeButton(this, QStringLiteral("picRemoveFolderSmall"),
                                      QStringLiteral("imgRemoveSmallNormal"), QStringLiteral("imgRemoveSmallClick"),
                                      QStringLiteral("Remove Folder"));
    // This button removes no list entry; it only puts the prompt text back in the field.
    connect(picRemoveFolderSmall, &QAbstractButton::clicked, this, &Step1Panel::ResetTypedPath);
}

void Step1Panel::CreateFolderFrames()
{
    const auto makeFrame = [this](const QString& name, const QString& caption) {
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(name);
        return frame;
    };
    const auto makeList = [](QGroupBox* frame, const QString& name, const QString& accessibleName) {
        auto* list = new QListWidget(frame);
        list->setObjectName(name);
        list->setAccessibleName(accessibleName);
        // Extended selection lets RemoveSelectedFolders take several rows at once.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setUniformItemSizes(true);
        // Long paths lose their middle, so the start and the final folder stay visible;
        // eventFilter's tooltip shows the whole text.
        list->setTextElideMode(Qt::ElideMiddle);
        QPalette listPalette = list->palette();
        listPalette.setColor(QPalette::Base, Qt::white);
        list->setPalette(listPalette);
        return list;
    };

    fraSearchFolders = makeFrame(QStringLiteral("fraSearchFolders"), QStringLiteral("Search Folders"));
    cmdAddFolder = MakeButton(fraSearchFolders, QStringLiteral("cmdAddFolder"), QStringLiteral("imgAddFolder"),
                              QStringLiteral("imgAddFolderClick"), QStringLiteral("Choose the folders you want to search"));
    cmdRemoveFolder = MakeButton(fraSearchFolders, QStringLiteral("cmdRemoveFolder"), QStringLiteral("imgRemoveFolder"),
                                 QStringLiteral("imgRemoveFolderClick"), QStringLiteral("Remove Selected Folder"));
    cmdClearFolder = MakeButton(fraSearchFolders, QStringLiteral("cmdClearFolder"), QStringLiteral("imgClearList"),
                                QStringLiteral("imgClearListClick"), QStringLiteral("Clear the list"));
    lstFolders = makeList(fraSearchFolders, QStringLiteral("lstFolders"), QStringLiteral("Search Folders"));

    fraExcludeFolders = makeFrame(QStringLiteral("fraExcludeFolders"), QStringLiteral("Exclude Folders"));
    cmdAddFolderEx = MakeButton(fraExcludeFolders, QStringLiteral("cmdAddFolderEx"), QStringLiteral("imgAddFolder"),
                                QStringLiteral("imgAddFolderClick"),
                                QStringLiteral("Choose the folders you want to exclude from search"));
    cmdRemoveFolderEx = MakeButton(fraExcludeFolders, QStringLiteral("cmdRemoveFolderEx"),
                                   QStringLiteral("imgRemoveFolder"), QStringLiteral("imgRemoveFolderClick"),
                                   QStringLiteral("Remove Selected Folder"));
    cmdClearFolderEx = MakeButton(fraExcludeFolders, QStringLiteral("cmdClearFolderEx"), QStringLiteral("imgClearList"),
                                  QStringLiteral("imgClearListClick"), QStringLiteral("Clear the list"));
    lstFoldersEx = makeList(fraExcludeFolders, QStringLiteral("lstFoldersEx"), QStringLiteral("Exclude Folders"));

    connect(cmdAddFolder, &QAbstractButton::clicked, this, &Step1Panel::AddSearchFolder);
    // Each remove and clear handler captures the list it acts on, so one pair of methods serves
    // both frames.
    connect(cmdRemoveFolder, &QAbstractButton::clicked, this, [this] { RemoveSelectedFolders(lstFolders); });
    connect(cmdClearFolder, &QAbstractButton::clicked, this, [this] { ClearFolders(lstFolders); });
    connect(cmdAddFolderEx, &QAbstractButton::clicked, this, &Step1Panel::AddExcludeFolder);
    connect(cmdRemoveFolderEx, &QAbstractButton::clicked, this, [this] { RemoveSelectedFolders(lstFoldersEx); });
    connect(cmdClearFolderEx, &QAbstractButton::clicked, this, [this] { ClearFolders(lstFoldersEx); });
}

void Step1Panel::CreateSwitch()
{
    // Both pictures start as imgOff; ShowSwitch later sets both to the same picture, so the switch
    // never shows a separate lit state.
    imgCheckSubFolders = MakeButton(this, QStringLiteral("imgCheckSubFolders"), QStringLiteral("imgOff"),
                                    QStringLiteral("imgOff"), QStringLiteral("Check to search the sub-directories"));
    imgCheckSubFolders->setCheckable(true);
    connect(imgCheckSubFolders, &QAbstractButton::clicked, this, &Step1Panel::ToggleSubFolderSwitch);

    lblSubFolder = new QLabel(QStringLiteral("Search the sub-directories"), this);
    lblSubFolder->setObjectName(QStringLiteral("lblSubFolder"));
    lblSubFolder->setCursor(Qt::PointingHandCursor);
    lblSubFolder->setIndent(TwipsToPixels(150));  // the switch picture reaches into the caption's left edge
    // Watched so that a left click on the caption toggles the switch as well.
    lblSubFolder->installEventFilter(this);
}

void Step1Panel::CreateFormatRows()
{
    imgImageFormats = new QLabel(this);
    imgImageFormats->setObjectName(QStringLiteral("imgImageFormats"));
    imgImageFormats->setAccessibleName(QStringLiteral("Image Formats"));

    // Fills the four member pointers passed by reference. Object names are built from side, for
    // example "lblInclude", "picIncludeFormat", "lblIncludeFormats" and "imgFormatInclude".
    const auto makeRow = [this](const QString& side, const QString& toolTip, QLabel*& label, QWidget*& box,
                                FormatCaptionLabel*& caption, PictureButton*& button) {
        label = new QLabel(side + QStringLiteral(":"), this);
        label->setObjectName(QStringLiteral("lbl") + side);
        box = new QWidget(this);
        box->setObjectName(QStringLiteral("pic") + side + QStringLiteral("Format"));
        box->setAutoFillBackground(true);
        QPalette boxPalette = box->palette();
        boxPalette.setColor(QPalette::Window, kFormatBoxBack);
        boxPalette.setColor(QPalette::WindowText, kFormatText);
        box->setPalette(boxPalette);
        // The caption is a child of the grey box, so ApplyLayout places it in the box's own
        // coordinates.
        caption = new FormatCaptionLabel(box);
        caption->setObjectName(QStringLiteral("lbl") + side + QStringLiteral("Formats"));
        caption->setAccessibleDescription(side + QStringLiteral(" formats"));
        button = MakeButton(this, QStringLiteral("imgFormat") + side, QStringLiteral("imgSelect"),
                            QStringLiteral("imgSelectClick"), toolTip);
        // Both rows' buttons open the same formats dialog.
        connect(button, &QAbstractButton::clicked, this, &Step1Panel::OpenFormatsDialog);
    };
    makeRow(QStringLiteral("Include"), QStringLiteral("Select formats to be included for search"), lblInclude,
            picIncludeFormat, lblIncludeFormats, imgFormatInclude);
    makeRow(QStringLiteral("Exclude"), QStringLiteral("Select formats to be excluded for search"), lblExclude,
            picExcludeFormat, lblExcludeFormats, imgFormatExclude);

    imgScan = MakeButton(this, QStringLiteral("imgScan"), QStringLiteral("imgScan"), QStringLiteral("imgScanClick"),
                         QStringLiteral("Start Scanning"));
    // A click is passed on as the panel's scanClicked signal.
    connect(imgScan, &QAbstractButton::clicked, this, &Step1Panel::scanClicked);
}

void Step1Panel::CreateMenus()
{
    // addFolder is a member function pointer given straight to addAction; the remove and clear
    // actions capture list like the frame buttons do.
    const auto makeMenu = [this](const QString& name, const QString& suffix, auto addFolder, QListWidget* list) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        QAction* add = menu->addAction(QStringLiteral("Add Folder"), this, addFolder);
        add->setObjectName(QStringLiteral("mnuAddFolder") + suffix);
        QAction* remove = menu->addAction(QStringLiteral("Remove Folder"), this, [this, list] { RemoveSelectedFolders(list); });
        remove->setObjectName(QStringLiteral("mnuRemoveFolder") + suffix);
        QAction* clear = menu->addAction(QStringLiteral("Clear List"), this, [this, list] { ClearFolders(list); });
        clear->setObjectName(QStringLiteral("mnuClear") + suffix);
        return menu;
    };
    mnuFolders = makeMenu(QStringLiteral("mnuFolders"), QString(), &Step1Panel::AddSearchFolder, lstFolders);
    mnuFolders->addSeparator();
    // Only the search list's menu has the protection items, so exclude folders are never protected
    // from here.
    mnuProtectFolder = mnuFolders->addAction(QStringLiteral("Protect This Folder"), this, &Step1Panel::ToggleProtection);
    mnuProtectFolder->setObjectName(QStringLiteral("mnuProtectFolder"));
    mnuReleaseFolder = mnuFolders->addAction(QStringLiteral("Release This Folder"), this, &Step1Panel::ToggleProtection);
    mnuReleaseFolder->setObjectName(QStringLiteral("mnuReleaseFolder"));
    // Visibility is recomputed every time the menu opens, from whichever row is then targeted.
    connect(mnuFolders, &QMenu::aboutToShow, this, &Step1Panel::ShowProtectionItems);
    mnuExcludeFolders =
        makeMenu(QStringLiteral("mnuExcludeFolders"), QStringLiteral("Ex"), &Step1Panel::AddExcludeFolder, lstFoldersEx);
    ConnectList(lstFolders, mnuFolders);
    ConnectList(lstFoldersEx, mnuExcludeFolders);
}

void Step1Panel::ConnectList(QListWidget* list, QMenu* menu)
{
    list->installEventFilter(this);
    // The list itself receives the key events and its viewport the mouse events, so both need the
    // filter.
    list->viewport()->installEventFilter(this);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [list, menu](const QPoint& position) {
        // The requested position is in viewport coordinates, hence the viewport's mapToGlobal.
        menu->popup(list->viewport()->mapToGlobal(position));
    });
}

std::vector<std::string> Step1Panel::SearchFolders() const { return Entries(lstFolders); }

std::vector<std::string> Step1Panel::ExcludeFolders() const { return Entries(lstFoldersEx); }

QString Step1Panel::IncludeText() const { return lblIncludeFormats->text(); }

QString Step1Panel::ExcludeText() const { return lblExcludeFormats->text(); }

void Step1Panel::SetFormatTexts(const QString& includeText, const QString& excludeText)
{
    lblIncludeFormats->SetCaption(includeText);
    lblExcludeFormats->SetCaption(excludeText);
}

void Step1Panel::LoadSubFolderSwitch()
{
    const std::string value = LoadIni(settingsFolder_, "SubFolder", "isCheckSubFolders");
    // Any other text, the empty one for a missing key included, leaves the switch as it is.
    if (value == "True") ShowSwitch(true);
    if (value == "False") ShowSwitch(false);
}

void Step1Panel::LoadProtectedFolders()
{
    // The whole value is read because the list can exceed the 399 characters LoadIni keeps; a
    // missing key keeps the current set.
    const std::optional<std::string> value = LoadIniWhole(settingsFolder_, "Protected", "Folders");
    if (!value) return;
    protectedFolders_ = ParseProtectedFolders(*value);
    // Rows already in the list get their lock drawn or removed to match the new set.
    for (int row = 0; row < lstFolders->count(); ++row) ShowProtection(*lstFolders->item(row));
}

// The folder the protection items act on: the first selected one, else the current one.
QListWidgetItem* Step1Panel::ProtectionTarget() const
{
    const QList<QListWidgetItem*> selected = lstFolders->selectedItems();
    return selected.isEmpty() ? lstFolders->currentItem() : selected.front();
}

// The menu offers the one of the two items that fits the folder, and neither without one.
void Step1Panel::ShowProtectionItems()
{
    const QListWidgetItem* current = ProtectionTarget();
    // With no target both items are hidden.
    const bool isProtected = current && IsProtectedFolder(protectedFolders_, EntryOf(*current));
    mnuProtectFolder->setVisible(current && !isProtected);
    mnuReleaseFolder->setVisible(current && isProtected);
}

void Step1Panel::ToggleProtection()
{
    QListWidgetItem* current = ProtectionTarget();
    if (!current) return;
    const std::string folder = EntryOf(*current);
    // Adds the folder when absent and removes it when present, so this method never adds a
    // duplicate.
    const auto found = std::find(protectedFolders_.begin(), protectedFolders_.end(), folder);
    if (found == protectedFolders_.end()) {
        protectedFolders_.push_back(folder);
    } else {
        protectedFolders_.erase(found);
    }
    ShowProtection(*current);
    // The whole list is written after every toggle, in the form ProtectedFoldersValue gives.
    SaveIni(settingsFolder_, "Protected", "Folders", ProtectedFoldersValue(protectedFolders_));
}

// A protected folder carries a lock, and says so to a screen reader.
void Step1Panel::ShowProtection(QListWidgetItem& item) const
{
    const std::string folder = EntryOf(item);
    const bool isProtected = IsProtectedFolder(protectedFolders_, folder);
    item.setIcon(isProtected ? LockIcon() : QIcon());
    // An unprotected entry gets an empty variant, dropping any earlier " (protected)" text.
    item.setData(Qt::AccessibleTextRole, isProtected ? PathText(folder) + QStringLiteral(" (protected)") : QVariant());
}

void Step1Panel::RemoveListBorders()
{
    lstFolders->setFrameShape(QFrame::NoFrame);
    lstFoldersEx->setFrameShape(QFrame::NoFrame);
}

void Step1Panel::AddSearchFolder()
{
    // The limit is checked before the folder dialog opens, so a full list shows no dialog.
    if (static_cast<std::size_t>(lstFolders->count()) >= kMaxListFolders) {
        prompter_.Information(window(), kMaximumReached);
        return;
    }
    const QString picked = prompter_.BrowseForFolder(window(), QStringLiteral("Select Search folder"));
    // A cancel stops before the duplicate test: its empty path would normalise to "/", a real folder.
    if (picked.isEmpty()) return;
    const std::string path = Bytes(picked);
    // Any refusal from CheckSearchFolder shows the already-listed message.
    if (CheckSearchFolder(SearchFolders(), path) != FolderCheck::Accepted) {
        prompter_.Information(window(), kAlreadyListed);
        return;
    }
    // The normalised form is stored, and later duplicate checks compare against it.
    AppendFolder(lstFolders, NormalizeFolderPath(path));
}

void Step1Panel::AddExcludeFolder()
{
    if (static_cast<std::size_t>(lstFoldersEx->count()) >= kMaxListFolders) {
        prompter_.Information(window(), kMaximumReached);
        return;
    }
    const QString picked = prompter_.BrowseForFolder(window(), QStringLiteral("Select Exclude folder"));
    if (picked.isEmpty()) return;
    const std::string path = Bytes(picked);
    // Each refusal has its own message; only Accepted reaches the append.
    switch (CheckExcludeFolder(ExcludeFolders(), path)) {
    case FolderCheck::AlreadyListed: prompter_.Information(window(), kAlreadyListed); return;
    case FolderCheck::ExcludedByParent: prompter_.Information(window(), kExcludedByParent); return;
    case FolderCheck::Accepted: break;
    }
    AppendFolder(lstFoldersEx, NormalizeFolderPath(path));
}

void Step1Panel::AddTypedFolder()
{
    if (static_cast<std::size_t>(lstFolders->count()) >= kMaxListFolders) {
        prompter_.Information(window(), kMaximumReached);
        return;
    }
    // The text as typed, blanks included; only a leading "~" is given its meaning.
    const std::string path = ExpandTypedPath(Bytes(txtFolderPatch->text()), Bytes(QDir::homePath()));
    // The duplicate test comes before the existence test, so a listed folder that has since
    // vanished reports "already listed".
    if (CheckSearchFolder(SearchFolders(), path) != FolderCheck::Accepted) {
        prompter_.Information(window(), kAlreadyListed);
        return;
    }
    // A relative path would depend on the folder the program happened to start in.
    if (!path.starts_with('/') || !FolderExists(path)) {
        prompter_.Information(window(), kPathMissing);
        return;
    }
    AppendFolder(lstFolders, NormalizeFolderPath(path));
}

void Step1Panel::ResetTypedPath() { txtFolderPatch->setText(kTypedPathPrompt); }

void Step1Panel::RemoveSelectedFolders(QListWidget* list)
{
    // Walking from the last row down keeps takeItem from shifting rows not yet visited; takeItem
    // gives the item back unowned, so it is deleted here.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->isSelected()) delete list->takeItem(row);
    }
}

void Step1Panel::ClearFolders(QListWidget* list)
{
    list->clear();
    // Clears the tooltip eventFilter left showing the last clicked entry.
    list->setToolTip(QString());
}

void Step1Panel::ToggleSubFolderSwitch()
{
    ShowSwitch(!isCheckSubFolders_);
    // Writes "True" or "False", the two texts LoadSubFolderSwitch accepts.
    SaveIni(settingsFolder_, "SubFolder", "isCheckSubFolders", isCheckSubFolders_ ? "True" : "False");
}

void Step1Panel::OpenFormatsDialog()
{
    frmFormats dialog(*this, prompter_, settingsFolder_, window());
    // Modal; returns once the dialog closes.
    dialog.exec();
}

void Step1Panel::AppendFolder(QListWidget* list, const std::string& folder)
{
    auto* item = new QListWidgetItem(PathText(folder));
    item->setData(Qt::UserRole, QByteArray::fromStdString(folder));
    list->addItem(item);
    // Only search folders can carry the protection lock.
    if (list == lstFolders) ShowProtection(*item);
    list->scrollToItem(item);
}

void Step1Panel::ShowSwitch(bool isOn)
{
    isCheckSubFolders_ = isOn;
    const QString picture = isOn ? QStringLiteral("imgOn") : QStringLiteral("imgOff");
    imgCheckSubFolders->SetPictures(picture, picture);
    // Keeps the checkable button's state in step with isCheckSubFolders_, whatever its own click
    // toggle did.
    imgCheckSubFolders->setChecked(isOn);
}

bool Step1Panel::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    for (QListWidget* list : {lstFolders, lstFoldersEx}) {
        // Accepting ShortcutOverride makes Qt deliver Delete to the list as a KeyPress; the
        // removal runs only on that KeyPress, so one press removes once.
        if (watched == list && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Other keys and Delete with a modifier pass through untouched.
            if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier) return false;
            // Delete belongs to the focused folder list, not to a window-wide shortcut.
            event->accept();
            if (type == QEvent::KeyPress) RemoveSelectedFolders(list);
            return true;
        }
        if (watched == list->viewport()) {
            const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                                 type == QEvent::MouseButtonDblClick;
            if (!isMouse) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The right button opens the pop-up menu and leaves the selection as it is.
            if (mouse->button() == Qt::RightButton) return true;
            // Shows the current entry's full text, which the elided row may not show.
            if (type == QEvent::MouseButtonRelease && list->currentItem()) list->setToolTip(list->currentItem()->text());
            return false;
        }
    }
    if (watched == lblSubFolder && type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the caption, after dragging off it, toggles nothing.
        if (mouse->button() == Qt::LeftButton && lblSubFolder->rect().contains(mouse->position().toPoint())) {
            ToggleSubFolderSwitch();
            return true;
        }
    }
    if (watched == txtFolderPatch && type == QEvent::FocusIn && txtFolderPatch->text() == kTypedPathPrompt) {
        // The prompt text is selected so that typing replaces it.
        QTimer::singleShot(0, txtFolderPatch, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

void Step1Panel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyLayout();
}

void Step1Panel::ApplyLayout()
{
    // Panel size in twips; every position below is given in twips.
    const double S1 = width() * kTwipsPerPixel;
    const double H1 = height() * kTwipsPerPixel;

    Place(imgSelectFolder, 1260, 240, 1935, 315);
    // The field stretches with the panel. Worked at the starting width 12735: it is 8255 wide and
    // ends at 11465, and the add button starts at 10800.
    Place(txtFolderPatch, 3210, 260, S1 - 4480, 315);
    Place(picAddFolderSmall, S1 - 1935, 290, 255, 255);
    Place(picRemoveFolderSmall, S1 - 1650, 290, 255, 255);

    // Two equal frames side by side. Worked at 12735: each is 6014.5 wide, the search frame spans
    // 240 to 6254.5 and the exclude frame spans 6479.5 to 12494, leaving 241 on the right.
    const double frameWidth = S1 / 2 - 353;
    // Worked at the starting height 6615: frames are 1935 high and lists 1200.
    const double frameHeight = H1 - 4680;
    const double listWidth = frameWidth - 480;
    const double listHeight = frameHeight - 735;
    Place(fraSearchFolders, 240, 885, frameWidth, frameHeight);
    Place(fraExcludeFolders, S1 / 2 + 112, 885, frameWidth, frameHeight);
    for (QGroupBox* frame : {fraSearchFolders, fraExcludeFolders}) {
        const bool isExclude = frame == fraExcludeFolders;
        // The buttons and lists are children of their frame, so these coordinates are the frame's
        // own.
        Place(isExclude ? cmdAddFolderEx : cmdAddFolder, 240, 315, 1140, 180);
        // Right-aligned against the list. With listWidth 5534.5 the remove button starts at
        // 4319.5.
        Place(isExclude ? cmdRemoveFolderEx : cmdRemoveFolder, listWidth - 1215, 315, 795, 180);
        Place(isExclude ? cmdClearFolderEx : cmdClearFolder, frameWidth - 735, 315, 480, 180);
        Place(isExclude ? lstFoldersEx : lstFolders, 240, 600, listWidth, listHeight);
    }

    // The bottom block hangs from the panel's bottom edge. At height 6615 the scan button starts
    // at 5200, the include box at 3960 and the exclude box at 4440.
    const double scanTop = H1 - 1415;
    const double includeTop = scanTop - 1240;
    const double excludeTop = scanTop - 760;
    // Worked at 12735: the boxes are 5790 wide and end at 9230, and the select buttons start at
    // 9270.
    const double boxWidth = S1 - 6945;
    Place(imgScan, (S1 - kScanWidth) / 2, scanTop, kScanWidth, kScanHeight);
    Place(lblInclude, 2460, scanTop - 1150, 975, 255);
    Place(lblExclude, 2460, scanTop - 670, 975, 255);
    Place(picIncludeFormat, 3440, includeTop, boxWidth, 375);
    Place(picExcludeFormat, 3440, excludeTop, boxWidth, 375);
    Place(lblIncludeFormats, 120, 90, boxWidth - 210, 255);
    Place(lblExcludeFormats, 120, 90, boxWidth - 210, 255);
    Place(imgFormatInclude, S1 - 3465, includeTop, 975, 375);
    Place(imgFormatExclude, S1 - 3465, excludeTop, 975, 375);

    const double imageFormatsTop = includeTop - 480;
    Place(imgImageFormats, (S1 - kImageFormatsWidth) / 2, imageFormatsTop, kImageFormatsWidth, kImageFormatsHeight);
    // The picture is rendered again at the placed size and the screen's pixel ratio on every
    // layout.
    imgImageFormats->setPixmap(
        images_.Picture(QStringLiteral("imgImageFormats"), imgImageFormats->size(), devicePixelRatioF()));
    // The switch sits a fixed distance left of the search frame's right edge and above the formats
    // picture; at the starting size that picture's top is 3480 and the switch's is 2925.
    Place(imgCheckSubFolders, frameWidth - 2535, imageFormatsTop - 555, 600, 285);
    // The caption keeps its left edge; it may grow to the right when the font needs more room.
    const double captionWidth = std::max(2055.0, lblSubFolder->sizeHint().width() * kTwipsPerPixel);
    Place(lblSubFolder, frameWidth - 2055, imageFormatsTop - 510, captionWidth, 255);
}

}  // namespace tallowmere
