// The grids' key and mouse conventions on their own, over a configuration
// without a device: Return, Up and Down commit, Escape and leaving discard,
// Delete per column, check-box clicks, the Modbus lists, conversion errors,
// and a refresh that keeps up with capture without running per change.

#include "tables/tablegrids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace
{

// Members are built in declaration order, so config exists before model takes it, and the grid,
// declared later, is destroyed before the model whose pointer it holds.
struct RouteFixture {
    TMuxConfig config;
    TRouteModel model{config};
    TRouteGrid grid;
    QPushButton deleteButton;
    QStringList errors;

    RouteFixture()
    {
        // Links config changes to the model, so routes added or captured later reach the grid
        // without an explicit refreshNow; the capture and merge tests below depend on this.
        config.OnRoutesChanged = [this] { model.listChanged(); };
        grid.setRouteModel(&model);
        // With the button attached, the grid switches it on and off as the current column changes.
        grid.DeleteButton = &deleteButton;
        // Gathers every conversion or edit error, so a test can assert that a valid edit reported
        // none.
        grid.onError = [this](const QString &text) { errors << text; };
        // Row 1 is the only route with a divider, a NAME and a source address, so the Delete and
        // Device tests work on it; rows 0 and 2 hold only defaults in those fields.
        config.AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
        config.AddRoute("IIHDG", 0x80, 5, 0x01, 0x00A1B2C3D4E5F601ull, 10);
        config.AddRoute("SDDBT", 0x04, 0, 0x20, 0, 255);
        // Fills the model at once instead of waiting for the deferred refresh, so every test
        // starts with three rows.
        model.refreshNow();
        // The grid must be shown at a real size, or visualRect gives no usable point for the mouse
        // clicks.
        grid.resize(600, 300);
        grid.show();
    }
    QModelIndex at(int row, int column) const { return model.index(row, column); }
    // Opens the editor of a cell and types over its text.
    QLineEdit *type(int row, int column, const QString &text)
    {
        // Makes the cell current before opening it, so the key that commits acts on this cell and
        // the grid's move is measured from this row.
        grid.setCurrentIndex(at(row, column));
        grid.edit(at(row, column));
        auto *editor = qobject_cast<QLineEdit *>(grid.openEditor());
        // A cell whose editor is a list, or that opened none, yields null; callers check for it.
        if (!editor) return nullptr;
        // Clearing through the editor rather than setText lets the input mask handle the new text
        // exactly as it would handle typing.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        return editor;
    }
};

} // namespace

class TestGridEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commitKeys_data();
    void commitKeys();
    void discardWays_data();
    void discardWays();
    void deleteKeyPerColumn_data();
    void deleteKeyPerColumn();
    void deleteButtonFollowsColumn();
    void checkBoxClicks();
    void conversionErrorKeepsValue();
    void modbusListsOpenOnSelect();
    void modbusTwoRegisterFlag();
    void mobAlarmCell();
    void featuresHideNmea2000Columns();
    void refreshIsCoalesced();
    void mergeRepaintsOnlyWhatChanged();
};

void TestGridEditing::commitKeys_data()
{
    QTest::addColumn<int>("key");
    // The current row after the key, with row 1 being edited: Return and Enter commit and stay on
    // it, while Up and Down commit and move to row 0 and row 2.
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 2;
}

void TestGridEditing::commitKeys()
{
    QFETCH(int, key);
    QFETCH(int, rowAfter);
    RouteFixture f;
    QLineEdit *editor = f.type(1, rcSentence, QStringLiteral("gpgga"));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("GPGGA")); // the mask makes it upper case
    QTest::keyClick(editor, Qt::Key(key));
    // The edited row takes the value, then the grid moves.
    QCOMPARE(f.config.Routes[1].Sentence, "GPGGA");
    QCOMPARE(f.grid.currentIndex().row(), rowAfter);
    QVERIFY(!f.grid.openEditor());
    QCOMPARE(f.model.data(f.at(1, rcSentence), Qt::DisplayRole).toString(),
             QStringLiteral("GPGGA"));

    // type makes the cell current again, so this second edit works from whatever row the first key
    // left current; the value goes into a uint8_t.
    editor = f.type(1, rcDiv, QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key(key));
    QCOMPARE(f.config.Routes[1].Div, uint8_t(12));
    // Both values were valid, so no conversion error may have been reported.
    QVERIFY(f.errors.isEmpty());
}

void TestGridEditing::discardWays_data()
{
    QTest::addColumn<int>("way");
    // Each way must drop the typed text: Escape, a mouse click on a different row, or a
    // current-cell change made in code with no mouse or key.
    QTest::newRow("Escape") << 0;
    QTest::newRow("click on another row") << 1;
    QTest::newRow("another cell chosen") << 2;
}

void TestGridEditing::discardWays()
{
    QFETCH(int, way);
    RouteFixture f;
    QLineEdit *editor = f.type(0, rcSentence, QStringLiteral("XXXXX"));
    QVERIFY(editor);
    switch (way) {
    case 0:
        QTest::keyClick(editor, Qt::Key_Escape);
        break;
    case 1: {
        // Row 2's Div cell is the click target, away from both the edited row and the edited
        // column.
        const QRect cell = f.grid.visualRect(f.at(2, rcDiv));
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
        break;
    }
    default:
        f.grid.setCurrentIndex(f.at(2, rcSentence));
        break;
    }
    // Whichever way was taken, neither the configuration nor the displayed text may show the typed
    // "XXXXX".
    QCOMPARE(f.config.Routes[0].Sentence, "GPRMC");
    QVERIFY(!f.grid.openEditor());
    QCOMPARE(f.model.data(f.at(0, rcSentence), Qt::DisplayRole).toString(),
             QStringLiteral("GPRMC"));
}

void TestGridEditing::deleteKeyPerColumn_data()
{
    QTest::addColumn<int>("column");
    // What row 1 holds after Delete, and how many routes remain.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("div");
    QTest::addColumn<quint64>("name");
    QTest::addColumn<int>("inputs");
    // Deleting row 1 moves the old row 2 (SDDBT, no divider, no NAME, inputs 0x04) up to index 1.
    QTest::newRow("row number deletes the row")
        << int(rcRow) << 2 << "SDDBT" << 0 << quint64(0) << 0x04;
    // Only the NAME is cleared; the divider 5 and input 0x80 survive.
    QTest::newRow("Device clears the source")
        << int(rcDevice) << 3 << "IIHDG" << 5 << quint64(0) << 0x80;
    QTest::newRow("Div clears the divider")
        << int(rcDiv) << 3 << "IIHDG" << 0 << quint64(0x00A1B2C3D4E5F601ull) << 0x80;
    QTest::newRow("Sentence holds no optional value")
        << int(rcSentence) << 3 << "IIHDG" << 5 << quint64(0x00A1B2C3D4E5F601ull) << 0x80;
}

void TestGridEditing::deleteKeyPerColumn()
{
    QFETCH(int, column);
    QFETCH(int, rows);
    QFETCH(QString, sentence);
    QFETCH(int, div);
    QFETCH(quint64, name);
    QFETCH(int, inputs);
    RouteFixture f;
    // The key goes to the grid with no editor open, so the column that is current decides what
    // Delete does.
    f.grid.setCurrentIndex(f.at(1, column));
    QTest::keyClick(&f.grid, Qt::Key_Delete);
    QCOMPARE(f.config.Routes.size(), rows);
    QCOMPARE(f.model.rowCount(), rows);
    const TRoute &r = f.config.Routes[1];
    QCOMPARE(r.Sentence.text(), sentence);
    QCOMPARE(int(r.Div), div);
    QCOMPARE(quint64(r.N2KSource), name);
    QCOMPARE(int(r.Inputs), inputs);
}

void TestGridEditing::deleteButtonFollowsColumn()
{
    RouteFixture f;
    QVERIFY(!f.deleteButton.isEnabled()); // column 1 selected after the refresh
    // The button is enabled only while the row-number column is current.
    f.grid.setCurrentIndex(f.at(2, rcRow));
    QVERIFY(f.deleteButton.isEnabled());
    f.grid.setCurrentIndex(f.at(2, rcSentence));
    QVERIFY(!f.deleteButton.isEnabled());
    // Deleting the last records leaves the button off.
    for (int i = 0; i < 3; ++i) {
        f.grid.setCurrentIndex(f.at(0, rcRow));
        f.grid.Delete();
    }
    QVERIFY(f.config.Routes.isEmpty());
    QVERIFY(!f.deleteButton.isEnabled());
    f.grid.Delete(); // nothing left: nothing happens
    QCOMPARE(f.model.rowCount(), 0);
}

void TestGridEditing::checkBoxClicks()
{
    RouteFixture f;
    // Turns on the N2K column and the fourth input, which checkBoxClicks uses below.
    f.grid.SetFeatures(RouteFeatOut2Free | RouteFeatN2K | RouteFeatIn4Free);
    auto click = [&](int row, int column, Qt::MouseButton button) {
        QTest::mouseClick(f.grid.viewport(), button, {},
                          f.grid.visualRect(f.at(row, column)).center());
    };
    // Row 0 starts with inputs 0x03; clicking In3 adds bit 0x04 and gives 0x07.
    click(0, rcIn3, Qt::LeftButton);
    QCOMPARE(f.config.Routes[0].Inputs, uint16_t(0x07));
    // Outputs start at 0x21, so this click clears bit 0x20 and leaves 0x01.
    click(0, rcOutPC, Qt::LeftButton);
    QCOMPARE(f.config.Routes[0].Outputs, uint16_t(0x01));
    // Right and middle clicks must not toggle, so the inputs stay 0x07.
    click(0, rcIn3, Qt::RightButton);
    click(0, rcIn3, Qt::MiddleButton);
    QCOMPARE(f.config.Routes[0].Inputs, uint16_t(0x07));
    // N off: the device goes with it.
    click(1, rcN2K, Qt::LeftButton);
    QCOMPARE(f.config.Routes[1].N2KSource, 0u);
    QCOMPARE(f.model.data(f.at(1, rcDevice), Qt::DisplayRole).toString(), QString());
    // In1 reads bit 0x01 of 0x07 and shows checked; In4 reads bit 0x08, which is clear.
    QCOMPARE(f.model.data(f.at(0, rcIn1), Qt::CheckStateRole), QVariant(Qt::Checked));
    QCOMPARE(f.model.data(f.at(0, rcIn4), Qt::CheckStateRole), QVariant(Qt::Unchecked));
}

void TestGridEditing::conversionErrorKeepsValue()
{
    TMuxConfig config;
    TModbusModel model(config);
    TModbusGrid grid;
    grid.setTableModel(&model);
    QStringList errors;
    grid.onError = [&](const QString &text) { errors << text; };
    // One Modbus entry whose slave is 7, the value the editor must show and keep.
    config.AddModbus(7, 100, 240, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    model.refreshNow();
    grid.show();
    const QModelIndex slave = model.index(0, mcSlave);
    grid.setCurrentIndex(slave);
    grid.edit(slave);
    auto *editor = qobject_cast<QLineEdit *>(grid.openEditor());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("7"));
    editor->clear();
    // Committing an empty text can't be converted, so the grid reports the error quoted below and
    // leaves slave 7 as it was.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(errors, QStringList{QStringLiteral("'' is not a valid integer value")});
    QCOMPARE(config.ModbusTable[0].Slave, uint8_t(7));
    QCOMPARE(model.data(slave, Qt::DisplayRole).toString(), QStringLiteral("7"));
}

void TestGridEditing::modbusListsOpenOnSelect()
{
    TMuxConfig config;
    TModbusModel model(config);
    TModbusGrid grid;
    grid.setTableModel(&model);
    config.AddModbus(1, 100, 240, QString(), 0, 0, 0, 0, 'I', 'H');
    model.refreshNow();
    grid.show();
    // Making the Type cell current opens its list at once, with no edit call.
    grid.setCurrentIndex(model.index(0, mcType));
    auto *box = qobject_cast<QComboBox *>(grid.openEditor());
    QVERIFY(box);
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->currentIndex(), 0);
    // setCurrentIndex emits no activated signal, so the test emits it as a choice by the user
    // would; picking entry 3 stores 'F' and closes the list.
    box->setCurrentIndex(3);
    Q_EMIT box->activated(3);
    QCOMPARE(config.ModbusTable[0].DataType, 'F');
    QVERIFY(!grid.openEditor());
    // The Kind list opens at entry 0, the one matching kind 'H'.
    grid.setCurrentIndex(model.index(0, mcKind));
    box = qobject_cast<QComboBox *>(grid.openEditor());
    QVERIFY(box);
    QCOMPARE(box->currentIndex(), 0);
    // Another column closes the list without a choice.
    grid.setCurrentIndex(model.index(0, mcSlave));
    QVERIFY(!qobject_cast<QComboBox *>(grid.openEditor()));
    QCOMPARE(config.ModbusTable[0].RegisterKind, 'H');
}

void TestGridEditing::modbusTwoRegisterFlag()
{
    TMuxConfig config;
    TModbusModel model(config);
    TModbusGrid grid;
    grid.setTableModel(&model);
    // Type 'I' in row 0 and 'L' in row 1; only the second has a box in the R column.
    config.AddModbus(1, 100, 7, QString(), 0, 0, 0, 0, 'I', 'H');
    config.AddModbus(2, 200, 20, QString(), 0, 0, 0, 0, 'L', 'H');
    model.refreshNow();
    grid.show();
    auto click = [&](int row) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(model.index(row, mcR)).center());
    };
    click(0);
    click(1);
    QCOMPARE(config.ModbusTable[0].RFlag, uint8_t(0)); // one register: no box, no toggle
    QCOMPARE(config.ModbusTable[1].RFlag, uint8_t(1));
    // A status of 7 reads "E 07" on yellow; row 1's status of 20 shows orange.
    QCOMPARE(model.data(model.index(0, mcStatus), Qt::DisplayRole).toString(),
             QStringLiteral("E 07"));
    QCOMPARE(model.data(model.index(0, mcStatus), Qt::BackgroundRole).value<QColor>(),
             QColor(255, 255, 0));
    QCOMPARE(model.data(model.index(1, mcStatus), Qt::BackgroundRole).value<QColor>(),
             QColor(255, 128, 0));
}

void TestGridEditing::mobAlarmCell()
{
    TMuxConfig config;
    TMobModel model(config);
    TMobGrid grid;
    grid.setTableModel(&model);
    // An 'A' entry paints its alarm cell red and a 'V' entry white; the empty MMSI shows an empty
    // cell.
    config.AddMob("972123456", 'A');
    config.AddMob(QString(), 'V');
    model.refreshNow();
    QCOMPARE(model.data(model.index(0, ocAlarm), Qt::BackgroundRole).value<QColor>(),
             QColor(255, 0, 0));
    QCOMPARE(model.data(model.index(1, ocAlarm), Qt::BackgroundRole).value<QColor>(),
             QColor(Qt::white));
    QCOMPARE(model.data(model.index(1, ocMmsi), Qt::DisplayRole).toString(), QString());
    grid.show();
    grid.setCurrentIndex(model.index(1, ocMmsi));
    grid.edit(model.index(1, ocMmsi));
    auto *editor = qobject_cast<QLineEdit *>(grid.openEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("21x1234567"));
    // Down commits the MMSI just as it commits in the routing grid.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(config.Mobs[1].Mmsi, "211234567"); // the mask takes digits only
}

void TestGridEditing::featuresHideNmea2000Columns()
{
    RouteFixture f;
    // Features without N2K hide both NMEA 2000 columns.
    QVERIFY(f.grid.isColumnHidden(rcN2K));
    QVERIFY(f.grid.isColumnHidden(rcDevice));
    // The narrow width is kept so the growth when the Device column appears can be measured.
    const int narrow = f.grid.minimumWidth();
    f.grid.SetFeatures(RouteFeatOut2Free | RouteFeatN2K);
    QVERIFY(!f.grid.isColumnHidden(rcDevice));
    QVERIFY(f.grid.columnWidth(rcDevice) >= 120);
    QVERIFY(f.grid.minimumWidth() >= narrow + 136);
    // No device list yet: a set NAME reads "???".
    QCOMPARE(f.model.data(f.at(1, rcDevice), Qt::DisplayRole).toString(), QStringLiteral("???"));
    f.model.setModelIdLookup([](uint64_t) { return QStringLiteral("WS310"); });
    QCOMPARE(f.model.data(f.at(1, rcDevice), Qt::DisplayRole).toString(), QStringLiteral("WS310"));
    QCOMPARE(f.model.data(f.at(1, rcDevice), Qt::ToolTipRole).toString(), QStringLiteral("WS310"));
    // The fourth input is inactive because RouteFeatIn4Free is not among the features set just
    // above.
    QCOMPARE(f.model.headerData(rcIn4, Qt::Horizontal, TTableModel::ActiveRole).toBool(), false);
}

void TestGridEditing::refreshIsCoalesced()
{
    RouteFixture f;
    const int before = f.model.refreshCount();
    // The names GP000 to GP039 are all different, so each capture adds a row and the table reaches
    // 3 + 40 = 43.
    for (int i = 0; i < 40; ++i)
        f.config.CaptureRoute(QStringLiteral("GP%1").arg(i, 3, 10, QLatin1Char('0')), 1, 255);
    // Forty changes may cause at most one refresh while they arrive, and at most two by the time
    // all rows show.
    QVERIFY(f.model.refreshCount() - before <= 1);
    QTRY_COMPARE(f.model.rowCount(), 43);
    QVERIFY(f.model.refreshCount() - before <= 2);
    // A shorter list is shown at once.
    f.config.ClearRoutes();
    QCOMPARE(f.model.rowCount(), 0);
}

void TestGridEditing::mergeRepaintsOnlyWhatChanged()
{
    RouteFixture f;
    // A model reset would mean the view is laid out again; dataChanged covers repaints of rows.
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&f.model, &QAbstractItemModel::dataChanged);
    const int before = f.model.refreshCount();
    // Input 1 is already among GPRMC's inputs: the list is notified, the
    // view has nothing new to show.
    f.config.CaptureRoute(QStringLiteral("GPRMC"), 0x01, 255);
    // Three refresh periods are long enough for any pending refresh to have run.
    QTest::qWait(3 * TTableModel::RefreshMs);
    QCOMPARE(f.model.refreshCount(), before);
    QVERIFY(changes.isEmpty());
    // Input 3 is new: that row is repainted, the view is not laid out again.
    f.config.CaptureRoute(QStringLiteral("GPRMC"), 0x04, 255);
    QTRY_COMPARE(changes.size(), 1);
    // The change covers row 0 alone, from its first index to its last.
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 0);
    QCOMPARE(f.at(0, rcIn3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(f.model.refreshCount(), before + 1);
    QVERIFY(resets.isEmpty());
}

QTEST_MAIN(TestGridEditing)
#include "tst_gridediting.moc"
