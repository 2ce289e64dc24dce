#include "qt/formatter.h"

#include <limits>

#include <QAccessibleWidget>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QUrl>

#include "qt/bytes.h"
#include "qt/progress_dialog.h"

namespace {

// The layout is drawn in twips; Qt lays widgets out in pixels of 96 dots an inch.
QRect fromTwips(const form::Control& control) {
    constexpr int kDpi = 96;
    return {form::toPixels(control.left, kDpi), form::toPixels(control.top, kDpi),
            form::toPixels(control.width, kDpi), form::toPixels(control.height, kDpi)};
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A push button whose caption wraps at word boundaries, centred, where one line does not fit.
// Its text stays the caption, which is what assistive technology reads.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // cppcheck-suppress unusedFunction ; Qt calls it
    void paintEvent(QPaintEvent*) override {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        QPainter painter(this);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextWordWrap, palette(),
                              isEnabled(), text(), QPalette::ButtonText);
    }
};

// The busy cursor, for as long as a run works.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Every size the desktop installs, so that no task switcher has to scale a small one up.
QIcon iconOfEverySize() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap(QString(":/icons/quillet_%1.png").arg(size)));
    }
    return icon;
}

// Enter on a focused button presses it, as buttons on Windows do; no button is a default, so
// Enter anywhere else presses none.
bool pressedByEnter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    button->click();
    return true;
}

// Assistive technology sees a plain widget as a client area; ours is the program's frame.
QAccessibleInterface* frameOf(const QString& /*className*/, QObject* object) {
    auto* window = dynamic_cast<Formatter*>(object);
    // The cache of accessible objects owns what a factory makes.
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

QFont dialogFont(double points) {
    QFont font;
    // Liberation Sans has Arial's metrics, which the layout was measured in.
    font.setFamilies({"Liberation Sans", "Arial", "Helvetica"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

// The title's face is Arial; where it is missing, Liberation Sans takes its place at its size.
QFont titleFont() {
    QFont font = dialogFont(form::kTitlePoints);
    font.setFamilies({"Arial", "Liberation Sans", "Helvetica"});
    font.setBold(true);
    font.setItalic(true);
    return font;
}

}  // namespace

Formatter::Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent)
    : QWidget(parent), boxes_(boxes), flow_(boxes, dialog, *this) {
    // First: from Qt 6.8 on, setting the title makes the window's accessible object, and Qt keeps
    // the one it made then for the window's whole life.
    static const bool kFramed = (QAccessible::installFactory(frameOf), true);
    static_cast<void>(kFramed);
    setObjectName("Formatter");
    setWindowTitle(textOf(form::kTitle));
    setWindowIcon(iconOfEverySize());
    setAcceptDrops(true);
    setFont(dialogFont(form::kDialogPoints));
    setFixedSize(
        fromTwips({form::Kind::Label, "", "", 0, 0, form::kClientWidth, form::kClientHeight})
            .size());
    for (const form::Control& control : form::kControls) {
        QWidget* made = makeControl(control);
        made->setObjectName(textOf(control.name));
        made->setGeometry(fromTwips(control));
        made->setAccessibleDescription(textOf(control.description));
        if (auto* button = qobject_cast<QPushButton*>(made)) {
            connect(button, &QPushButton::clicked, this,
                    [this, action = control.action] { flow_.perform(action); });
            button->installEventFilter(this);
        }
    }
    txtInputFile = child<QLineEdit>("txtInputFile");
    txtOutputFile = child<QLineEdit>("txtOutputFile");
    txtInputFile->installEventFilter(this);
    txtOutputFile->installEventFilter(this);
    for (std::size_t i = 0; i + 1 < form::kTabOrder.size(); ++i) {
        setTabOrder(child<QWidget>(form::kTabOrder[i]), child<QWidget>(form::kTabOrder[i + 1]));
    }
    child<QWidget>(form::kTabOrder.front())->setFocus();
}

QWidget* Formatter::makeControl(const form::Control& control) {
    switch (control.kind) {
        case form::Kind::Label: {
            auto* label = new QLabel(textOf(control.caption), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(
                (control.align == form::Align::Right ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignTop);
            label->setWordWrap(control.wraps);
            if (control.font == form::Font::Title) {
                label->setFont(titleFont());
            }
            if (control.colour != 0) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, QColor::fromRgb(control.colour));
                label->setPalette(palette);
            }
            return label;
        }
        case form::Kind::TextBox: {
            auto* box = new QLineEdit(this);
            box->setAccessibleName(child<QLabel>(control.labelledBy)->text());
            box->setMaxLength(std::numeric_limits<int>::max());  // any length; Qt stops at 32767
            return box;
        }
        case form::Kind::Button: {
            QPushButton* button = control.wraps ? new WrappingButton(textOf(control.caption), this)
                                                : new QPushButton(textOf(control.caption), this);
            button->setAutoDefault(false);
            return button;
        }
    }
    return nullptr;
}

void Formatter::setInputText(const std::string& text) {
    txtInputFile->setText(fromBytes(text));
}

void Formatter::setOutputText(const std::string& text) {
    txtOutputFile->setText(fromBytes(text));
}

std::string Formatter::outputText() const {
    return toBytes(txtOutputFile->text());
}

void Formatter::whileBusy(const std::function<void(ProgressSink&)>& run) {
    const BusyCursor busy;
    QtProgressDialog progress(this);
    run(progress);
}

void Formatter::exitProgram() {
    // The state goes with the process.
    QCoreApplication::exit(0);
}

// cppcheck-suppress unusedFunction ; Qt calls it
void Formatter::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

// cppcheck-suppress unusedFunction ; Qt calls it
void Formatter::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        dropFiles(event->mimeData()->urls(), DropTarget::Input);
    }
}

bool Formatter::eventFilter(QObject* watched, QEvent* event) {
    if (pressedByEnter(watched, event)) {
        return true;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QWidget::eventFilter(watched, event);
    }
    // Enter and move events are drop events too, of the same drag.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasUrls()) {
        return false;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        dropFiles(drag->mimeData()->urls(),
                  watched == txtOutputFile ? DropTarget::Output : DropTarget::Input);
    }
    return true;
}

void Formatter::dropFiles(const QList<QUrl>& urls, DropTarget target) {
    // A message box inside the drop would keep the file manager waiting for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, urls, target] { takeDrop(urls, target); }, Qt::QueuedConnection);
}

void Formatter::takeDrop(const QList<QUrl>& urls, DropTarget target) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            boxes_.ShowMessage(messages::droppedNotAFile(toBytes(url.toDisplayString())));
            return;
        }
        paths.push_back(toBytes(url.toLocalFile()));
    }
    flow_.drop(paths, target);
}
