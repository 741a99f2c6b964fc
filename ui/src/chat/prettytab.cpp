/*
 * Draws one chat tab: an icon or animation, the contact or room name cut to fit, and a flat close
 * button, all laid out inside a container frame. The data string given at construction goes out
 * with every close and drop signal, so whoever listens can tell the tabs apart. Selection and the
 * animation are shown by setting the "selected" and "type" properties and applying the style sheet
 * again. Files held over the tab start a one-shot timer whose expiry emits clicked, and a drop
 * emits fileDropped with the first local file that exists.
 */
#include "ui/chat/prettytab.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>
#include <QUrl>

#include "logging/logmanager.h"
#include "ui/chat/notification.h"
#include "ui/toolkit/displaytoolkit.h"

// Builds the widget tree: the outer layout holds the container frame, whose own zero-margin layout
// lines up the icon, the expanding name label and the close button from left to right.
void Ui_PrettyTab::setupUi(QFrame* tab)
{
    if (tab->objectName().isEmpty())
        tab->setObjectName(QStringLiteral("PrettyTab"));
    tab->resize(213, 26);

    horizontalLayout = new QHBoxLayout(tab);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    frmContainer = new QFrame(tab);
    frmContainer->setObjectName(QStringLiteral("frmContainer"));
    frmContainer->setMinimumSize(QSize(20, 0));
    frmContainer->setFrameShape(QFrame::StyledPanel);
    frmContainer->setFrameShadow(QFrame::Raised);
    horizontalLayout_2 = new QHBoxLayout(frmContainer);
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));

    lblIcon = new QLabel(frmContainer);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    lblIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout_2->addWidget(lblIcon);

    lblText = new QLabel(frmContainer);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The name of a contact or a room: it comes from outside.
    lblText->setTextFormat(Qt::PlainText);
    horizontalLayout_2->addWidget(lblText);

    btnClose = new QPushButton(frmContainer);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setFlat(true);
    horizontalLayout_2->addWidget(btnClose);

    horizontalLayout->addWidget(frmContainer);

    retranslateUi(tab);
    // Connects any slot of the tab named after the on_<object>_<signal> pattern to these children.
    QMetaObject::connectSlotsByName(tab);
}

// Blanks every text; the tab's name is written later by setText, cut to the label's width.
void Ui_PrettyTab::retranslateUi(QFrame* tab)
{
    tab->setWindowTitle(QString());
    lblIcon->setText(QString());
    lblText->setText(QString());
    btnClose->setText(QString());
}

namespace desktop_ui {

namespace {

// Shared by every tab, so setHoverDelay changes the wait for all tabs at once.
int g_hoverDelay = PrettyTab::HOVER_TIME;

// The style sheet picks the label's look from "type", and the rule only takes effect once the
// sheet is applied again.
void setTypeProperty(QLabel* icon, const char* type)
{
    icon->setProperty("type", QString::fromLatin1(type));
    applyStyleSheetAgain(icon);
}

} // namespace

// m_data is set in the initialiser list, before the children exist. setIcon comes before setMovie
// so the still image is in place while the new animation is idle; init comes last because it
// connects children that setupUi has just made.
PrettyTab::PrettyTab(QWidget* parent, const QString& text, const QString& data, const QString& icon,
                     const QString& movie)
    : QFrame(parent)
    , m_data(data)
{
    LOG_ENTRY(MEMORY) << "PrettyTab";
    setupUi(this);
    setText(text);
    setIcon(icon);
    setMovie(movie);
    init();
}

PrettyTab::PrettyTab(QWidget* parent, const PrettyTab& other)
    : QFrame(parent)
{
    LOG_ENTRY(MEMORY) << "PrettyTab" << " copy";
    setupUi(this);
    setText(other.m_text);
    setIcon(other.m_iconPath);
    // A tab without an animation gives its copy none; a copied animation starts out stopped.
    if (other.m_movie)
        setMovie(other.m_movie->fileName());
    m_data = other.m_data;
    init();
}

PrettyTab::~PrettyTab()
{
    LOG_ENTRY(MEMORY) << "~PrettyTab";
}

void PrettyTab::init()
{
    setAttribute(Qt::WA_Hover);
    connect(btnClose, &QPushButton::clicked, this, &PrettyTab::onCloseButtonClicked);
    // The filter sees the label's resizes so the name can be cut again to its new width.
    lblText->installEventFilter(this);
    installEventFilter(this);
    // Every tab starts unselected in the style sheet's eyes until the bar marks one.
    frmContainer->setProperty("selected", false);
    applyStyleSheetAgain(this);
    setAcceptDrops(true);
    // Parented to the container frame; the tab keeps only a pointer to it.
    m_notification = new Notification(frmContainer);
}

void PrettyTab::setHoverDelay(int ms)
{
    // A zero or negative value restores the 300 ms default.
    g_hoverDelay = ms > 0 ? ms : HOVER_TIME;
}

void PrettyTab::setText(const QString& text)
{
    m_text = text;
    showElidedText();
}

void PrettyTab::showElidedText()
{
    // Works from the full name kept in m_text, so a wider label shows more of it again.
    lblText->setText(DisplayToolKit::getInstance()->elidedText(m_text, lblText->width(), lblText->font()));
}

void PrettyTab::setIcon(const QString& path)
{
    m_iconPath = path;
    // Any running animation gives way first, so the new still image is what the label shows.
    stopMovie();
    lblIcon->setProperty("type", QStringLiteral("icon"));
    lblIcon->setPixmap(QPixmap(path));
    applyStyleSheetAgain(lblIcon);
}

void PrettyTab::setMovie(const QString& path)
{
    // If the old animation is on screen, the label gets the still back before the movie is freed,
    // so it never shows a deleted movie.
    if (m_movie) {
        if (lblIcon->movie() == m_movie)
            lblIcon->setPixmap(QPixmap(m_iconPath));
        delete m_movie;
    }
    // The new animation is only loaded, not started; lblIcon owns it.
    m_movie = new QMovie(path, QByteArray(), lblIcon);
}

void PrettyTab::startMovie()
{
    if (!m_movie)
        return;
    m_movie->start();
    // Started before it is handed to the label, so the first frame is already current.
    lblIcon->setMovie(m_movie);
    setTypeProperty(lblIcon, "movie");
}

void PrettyTab::stopMovie()
{
    // Does nothing when the label is not showing this tab's animation, so calling it twice is
    // harmless.
    if (!m_movie || lblIcon->movie() != m_movie)
        return;
    lblIcon->setProperty("type", QStringLiteral("icon"));
    lblIcon->setPixmap(QPixmap(m_iconPath));
    applyStyleSheetAgain(lblIcon);
    m_movie->stop();
}

QString PrettyTab::getMovieName() const
{
    return m_movie ? m_movie->fileName() : QString();
}

bool PrettyTab::isMoviePlaying() const
{
    // True only while the label shows this tab's own animation and that animation is running.
    return m_movie && lblIcon->movie() == m_movie && m_movie->state() == QMovie::Running;
}

void PrettyTab::setSelected(bool selected)
{
    const bool wasSelected = m_selected;
    m_selected = selected;
    // A tab that blinked while selected stops once the user leaves it in
    // an active window: the user has seen it.
    if (m_notification && wasSelected && !selected && m_notification->isNotificationOn() && window()->isActiveWindow())
        m_notification->stopNotification();
    frmContainer->setProperty("selected", selected);
    applyStyleSheetAgain(frmContainer);
}

void PrettyTab::showNotification(bool on)
{
    // Forwards only a real change, so repeated calls do not restart the blinking.
    if (m_notification && m_notification->isNotificationOn() != on)
        m_notification->setNotification(on);
}

bool PrettyTab::isNotificationOn() const
{
    return m_notification && m_notification->isNotificationOn();
}

void PrettyTab::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    // The whole tab disappears while it is dragged, leaving its place to the bar's gap.
    lblIcon->setVisible(!dragging);
    btnClose->setVisible(!dragging);
    setVisible(!dragging);
    update();
}

void PrettyTab::setTabHidden(bool hidden)
{
    if (m_tabHidden == hidden)
        return;
    m_tabHidden = hidden;
    // Touches the close button only when its visibility disagrees with the new state.
    if (btnClose->isVisibleTo(this) == hidden)
        btnClose->setVisible(!hidden);
    setVisible(!hidden);
}

void PrettyTab::setToolTip(const QString& text)
{
    // Set on the frame and both labels, so hovering over any part of the tab shows the same text.
    QFrame::setToolTip(text);
    lblText->setToolTip(text);
    lblIcon->setToolTip(text);
}

void PrettyTab::onCloseButtonClicked()
{
    Q_EMIT closeButtonClicked(m_data);
}

bool PrettyTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblText && event->type() == QEvent::Resize)
        showElidedText();
    // Never consumes an event; the resize only triggers the name to be cut again.
    return QFrame::eventFilter(watched, event);
}

void PrettyTab::timerEvent(QTimerEvent* event)
{
    if (m_hoverTimerId == -1) {
        QFrame::timerEvent(event);
        return;
    }
    // Files rest over the tab: it selects itself while the drag goes on.
    stopHoverTimer();
    Q_EMIT clicked();
}

void PrettyTab::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        showNotification(false);
        Q_EMIT clicked();
    }
    // Left unaccepted, so that the bar and the window see the press and a
    // tab drag may begin.
    QFrame::mousePressEvent(event);
}

// Drawing PE_Frame through the style lets the style sheet paint the QFrame subclass.
void PrettyTab::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
}

void PrettyTab::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
}

void PrettyTab::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts only drags that carry URLs; anything else is left to other widgets.
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Only one hover timer runs at a time, even if the drag enters again.
    if (m_hoverTimerId == -1)
        m_hoverTimerId = startTimer(g_hoverDelay);
}

void PrettyTab::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving before the delay runs out cancels the self-selection.
    stopHoverTimer();
    QFrame::dragLeaveEvent(event);
}

void PrettyTab::dropEvent(QDropEvent* event)
{
    // The timer is stopped even when the drop is refused, so a late timeout cannot select the tab.
    stopHoverTimer();
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Only the first file counts, and only a local one that exists. Its
    // path is kept as it is: a name may end in a space.
    const QUrl& first = urls.first();
    if (!first.isLocalFile())
        return;
    const QString path = first.toLocalFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT fileDropped(m_data, path);
}

void PrettyTab::stopHoverTimer()
{
    // Safe to call when no timer runs; -1 marks "no timer" throughout the class.
    if (m_hoverTimerId == -1)
        return;
    killTimer(m_hoverTimerId);
    m_hoverTimerId = -1;
}

} // namespace desktop_ui
