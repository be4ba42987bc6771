/*
 * Keeps the NMEA 2000 page's rows in step with TMuxConfig. Each row has a device function, a
 * source address and a device instance. apply copies the config into the page's three parallel
 * arrays of controls. Each change handler reads every row back into the config, sends one command
 * that covers all rows, and waits for that command's reply kind. Rows run host, inputs 1 to 4,
 * then conversions, in the same order as the arrays in apply and cbDevFuncInChange.
 */
#include "mainwindow/n2kcontrol.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "mainwindow/pagerules.h"
#include "mainwindow/tablepages.h"
#include "nmea/sentence.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Addresses are the device's to assign: their fields look like a button
// face while nothing is typed in them.
constexpr QPalette::ColorRole AddressColour = QPalette::Button;

// Collects each row's text in row order, as the Store functions take it.
TN2KTexts textsOf(const std::array<QLineEdit *, TN2KPage::DeviceRows> &fields)
{
    TN2KTexts texts;
    for (int i = 0; i < TN2KPage::DeviceRows; ++i)
        texts[i] = fields[i]->text();
    return texts;
}

} // namespace

TN2KControl::TN2KControl(TN2KPage &page, const TPageContext &context, QObject *parent)
    : TPageControl(context, parent), m_page(page)
{
    for (int i = 0; i < TN2KPage::DeviceRows; ++i) {
        onChosen(page.cbDevFunc[i], [this] { cbDevFuncInChange(); });
        QLineEdit *address = page.edtSA[i];
        // Address fields use the Button colour role as their normal look. edtSAKeyPress resets
        // them with the same role, so they never fall back to the default look.
        setFieldState(address, TFieldState::Normal, AddressColour);
        markEdits(address);
        onEnter(address, [this] { edtSAKeyPress(); });
        markEdits(page.edtDI[i]);
        onEnter(page.edtDI[i], [this] { edtDIKeyPress(); });
    }
}

void TN2KControl::apply()
{
    const TMuxConfig &c = config();
    // Each array has six entries, one per row in page order; index i is row i in all three.
    const int32_t functions[] = {c.DevFuncHost, c.DevFuncIn1, c.DevFuncIn2, c.DevFuncIn3, c.DevFuncIn4, c.DevFuncConv};
    const int32_t addresses[] = {c.SAHost, c.SAIn1, c.SAIn2, c.SAIn3, c.SAIn4, c.SAConv};
    const int32_t instances[] = {c.DIHost, c.DIIn1, c.DIIn2, c.DIIn3, c.DIIn4, c.DIConv};
    for (int i = 0; i < TN2KPage::DeviceRows; ++i) {
        showIndex(m_page.cbDevFunc[i], functions[i]);
        // An address is shown through SourceAddressText, while an instance is shown as a plain
        // number.
        m_page.edtSA[i]->setText(SourceAddressText(addresses[i]));
        m_page.edtDI[i]->setText(QString::number(instances[i]));
    }
}

void TN2KControl::cbDevFuncInChange()
{
    TMuxConfig &c = config();
    int32_t *const fields[] = {&c.DevFuncHost, &c.DevFuncIn1, &c.DevFuncIn2,
                               &c.DevFuncIn3, &c.DevFuncIn4, &c.DevFuncConv};
    // Every row is read back, not only the one that changed, because CmdDeviceFunctions carries
    // all six functions. Each row's current value is passed to chosenIndex as its second argument.
    for (int i = 0; i < TN2KPage::DeviceRows; ++i)
        *fields[i] = chosenIndex(m_page.cbDevFunc[i], *fields[i]);
    sendAndWait(CmdDeviceFunctions(c), rkNF);
    // The pages are refreshed only after sendAndWait has returned.
    refresh();
}

void TN2KControl::edtSAKeyPress()
{
    // Enter in any address field stores and sends all six addresses. Every field is first reset to
    // its normal state.
    for (QLineEdit *field : m_page.edtSA)
        setFieldState(field, TFieldState::Normal, AddressColour);
    StoreSourceAddresses(config(), textsOf(m_page.edtSA));
    sendAndWait(CmdSourceAddresses(config()), rkNA);
    // Clearing the selection shows that the value has been committed.
    for (QLineEdit *field : m_page.edtSA)
        field->deselect();
}

void TN2KControl::edtDIKeyPress()
{
    for (QLineEdit *field : m_page.edtDI)
        setFieldState(field, TFieldState::Normal);
    StoreDeviceInstances(config(), textsOf(m_page.edtDI));
    sendAndWait(CmdDeviceInstances(config()), rkND);
    for (QLineEdit *field : m_page.edtDI)
        field->deselect();
}
