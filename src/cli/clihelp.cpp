/*
 * Holds the command line's usage texts and returns the one asked for. Each text is a raw string
 * literal, so quotes, backslashes and line breaks print exactly as written. Every text ends with
 * the line break just before its closing delimiter. HelpText maps a command to its text: the three
 * table commands share one, the network module's text comes from outside this file, and None, like
 * any command without a case, gets the general overview. The texts are only text, so nothing ties
 * their defaults, ranges or command lists to the code that parses or runs the commands.
 */
#include "cli/clihelp.h"
#include "cli/clinetmodule.h"

namespace {

// Shown for None, that is, for the program's own --help. Its command list and exit statuses are
// written by hand, so a new command or status needs a line here as well as its case in HelpText.
// The default port and the serial rate are only text here, and changing them elsewhere leaves this
// line unchanged.
const char Overview[] = R"(Usage: tvlctl [CONNECTION] COMMAND [OPTIONS]

Configures and watches a Trevalo-3 multiplexer without a window.

Connection (one of):
  --tcp HOST[:PORT]      TCP connection to the multiplexer
  --udp HOST[:PORT]      UDP, accepting only datagrams from HOST
  --udp-all HOST[:PORT]  UDP from any sender; monitoring only
  --serial PORT          serial port (name or path) at 460800 bit/s
  The network port defaults to 10110.

Commands:
  ports      list the connection choices
  monitor    print the received traffic
  identify   print the device's identification
  read       read the configuration into a configuration file
  write      write a configuration file into the device
  send       send sentences, optionally waiting for a reply
  firmware   update the device's firmware, or describe a firmware file
  wifi       show or change the WiFi settings of a Trevalo-3Wi
  netmodule  find a Trevalo-3E's network module, set its address and
             network settings (no connection needed)
  n2k        list the devices on the NMEA 2000 bus, change one's address
             or instances
  routes     show the routing table, or capture routes from the traffic
  modbus     show the Modbus table
  mobs       show the AIS MOB table

Exit status: 0 success, 1 the device or the link failed, 2 usage error.
'tvlctl COMMAND --help' describes a command.
)";

// States the printed order of the choices as a fact. If the code that lists the ports changes that
// order, this text stays as it is and describes the old order.
const char Ports[] = R"(Usage: tvlctl ports

Prints the connection choices, one per line, in the order of the desktop
program's port box: "UDP All", "UDP", "TCP", then the serial ports.
)";

// The only text that explains how a run without a limit ends. The statuses it names follow the
// overview's scheme of 0, 1 and 2. The 2 s retry interval of --reconnect is only text here.
const char Monitor[] = R"(Usage: tvlctl CONNECTION monitor [OPTIONS]

Connects (identifying the device and reading its configuration, which the
source filter needs), then prints every received sentence that passes the
filter, one per line. Statistics replies are not shown.

Options:
  --filter F        all (default), mux, 1, 2, 3, 4, conv or n2k
  --tag             put the TAG block in front of each sentence
  --count N         stop after N lines
  --seconds S       stop after S seconds
  --log FILE        log the traffic in both directions to FILE (replaced)
  --diagnostic      write the log with time, link and direction
  --reconnect       after a lost connection, try again every 2 s until the
                    device is back (identifying it again) or the run ends
Without a limit it runs until interrupted (Ctrl-C), which ends it with
status 0, as does a reader of standard output that goes away (| head). A
lost connection (without --reconnect), a device that sent nothing at all
and a log that cannot be written end it with status 1.
)";

// Describes two outputs, lines and JSON. The 3.10 firmware limit and the four-digit capability
// word are text only, so a change to those checks needs the same change here.
const char Identify[] = R"(Usage: tvlctl CONNECTION identify [--json]

Prints device name, firmware version, serial number, capability word and
model, one "key: value" per line, as far as the device's version reply told
them: the capability word only when it could be read (4 hexadecimal
digits), the model only when the word is one this tool supports. A word it
cannot read or does not support is reported on standard error. Firmware
older than 3.10 is reported too and ends with status 1.

Options:
  --json            print one JSON object instead (null for what is unknown)
Not available with --udp-all.
)";

// The 30-second default, and the rule that a bad reply writes no file unless --keep-going is
// given, are only stated here. The read command's own code decides them.
const char Read[] = R"(Usage: tvlctl CONNECTION read [-o FILE] [--timeout S] [--keep-going]

Identifies the device, reads its whole configuration and writes it as a
configuration file to FILE, or to standard output. A regular FILE is
replaced once the new content is complete, keeping the sections of other
programs; anything else (a pipe, a device) is written as a stream.

A reply that does not read, or a value outside its range, fails the read
and no file is written.

Options:
  -o, --output FILE write to FILE instead of standard output ("-")
  --timeout S       give up when the read has not ended after S seconds
                    (default 30)
  --keep-going      save what was read despite bad replies, with a warning
                    for each
Not available with --udp-all.
)";

// In the raw literal, the backslash in the list of forbidden characters is an ordinary character,
// not the start of an escape, so the list prints as written. The table sizes 50, 30 and 8 are text
// only; a change to the limits the file check uses leaves these numbers as they are.
const char Write[] = R"(Usage: tvlctl CONNECTION write FILE [--partial]

Loads the configuration file FILE ("-": standard input) and writes the
whole configuration into the device, the routing, Modbus and AIS MOB tables
included. The device is identified and read first, as on connecting. Shows
its progress when standard error is a terminal.

Before anything is connected the file is read once and checked: every key
of a complete configuration present, every value within its range, every
text within its length and free of characters that cannot travel in a
sentence (* , $ ! \ ^ ~ and control characters), every table within the
device's size (50 routes, 30 Modbus entries, 8 AIS MOB entries). The ranges
that depend on the model are checked once the device has identified itself,
still before anything is written.

Options:
  --partial         accept a file with missing keys; they take the defaults
                    of the desktop program's loader
Not available with --udp-all.
)";

// The backslash among the starting characters prints as is because the literal is raw. The reply
// kinds 1 to 26 and the 1000 ms default are only text here.
const char Send[] = R"(Usage: tvlctl CONNECTION send TEXT... [--wait KIND|ADDRESS] [--timeout MS]

Sends each TEXT in order, once the device has been identified and read:
"$" is put in front unless TEXT starts with "$", "!" or "\", and the
checksum is added unless TEXT has one ("*").

Options:
  --wait KIND       after each TEXT, wait for a reply of this kind (a number
                    from 1 to 26, or an address such as PKLVRDY) and print it
  --timeout MS      how long to wait for each reply (default 1000)
)";

// Two usage forms. The info form needs no connection, so its line has no CONNECTION, and it is
// indented to sit under the first line's command. Exit status 1 for a corrupt file follows the
// overview's scheme.
const char Firmware[] = R"(Usage: tvlctl CONNECTION firmware update [FILE] [--yes]
       tvlctl firmware info FILE

update: writes the firmware image FILE (*.tvl), or without FILE the image
that tvlctl carries, into the device through its bootloader. The device is
identified (and read) first; the same checks as in the desktop program
apply: an Ethernet model only over --tcp, a WiFi model only over --serial.
When the image is older than the device's firmware the update asks first;
--yes answers Yes, without it the update does not start. Shows its progress
when standard error is a terminal and prints the new firmware version once
the device has restarted with it.

info: prints version, multiplexer type, size, pages, checksum state and
CRC of FILE; needs no connection. A corrupt file is described and ends with
status 1.

Options:
  -y, --yes         answer the update's question with Yes
)";

// Every form names --serial, matching the text's rule that these settings change over the serial
// port only. The forbidden characters include a backslash, which the raw literal prints as is.
const char WiFi[] = R"(Usage: tvlctl --serial PORT wifi show [--json]
       tvlctl --serial PORT wifi set [--ssid S] [--passphrase P] [--channel N]
       tvlctl --serial PORT wifi factory --yes

The access point settings of a Trevalo-3Wi, over the serial port only (as
in the desktop program: a change would cut a WiFi link). The device is
identified and read first; another model ends with status 1.

show: prints the network name (SSID), pass phrase and channel, one
"key: value" per line.

set: writes the values given, keeping the device's own for the others, and
prints what the device then uses. The SSID must have 1 to 32 characters,
the pass phrase 8 to 31, neither any of ! $ * , \ ^ nor a character outside
printable ASCII; a value that fails is reported with the desktop program's
message before anything is connected. A device that does not take the
values ends with status 1.

factory: restores the factory settings (SSID "Trevalo-" and the serial
number, pass phrase "WaveTrek") and prints what the device then uses.

Options:
  --json            show: print one JSON object instead
  --ssid S          set: the network name
  --passphrase P    set: the pass phrase
  --channel N       set: the radio channel, 1 to 11
  -y, --yes         factory: needed, to confirm
)";

// The continuation lines of the set form are indented with spaces so its options line up under its
// first option. Renaming the command means moving that indentation too. The ranges stated here are
// text only.
const char N2K[] = R"(Usage: tvlctl CONNECTION n2k list [--json] [--timeout MS]
       tvlctl CONNECTION n2k set NAME [--address A] [--device-instance I]
                                      [--system-instance S]

list: identifies the device and scans its NMEA 2000 bus as the desktop
program's device list does (address claims, then each address's product
information in ascending order), and prints one device per line, the values
separated by tabs: source address, NAME (16 hexadecimal digits),
manufacturer, model ID, software version, serial code, device instance,
system instance.

set: changes the source address or the instances of the device with this
NAME, as the device information window does; the device's address is found
by a scan first. The values are checked before anything is connected:
the source address 0 to 251, the system instance 0 to 15; the device
instance is kept to 8 bits. A refused value, a NAME that the scan does not
find or a bus without the device end with status 1.

Options:
  --json            list: print a JSON array of objects instead
  --timeout MS      give up when the scan has not ended after MS
                    milliseconds (default 30000)
Not available with --udp-all.
)";

// HelpText shares this text among three commands, so its usage line names all three. Capture is
// offered for routes only, as the second usage form shows.
const char Tables[] = R"(Usage: tvlctl CONNECTION routes|modbus|mobs show [--json]
       tvlctl CONNECTION routes capture --seconds S [-o FILE]

show: reads the configuration and prints the table as the device holds it,
with the columns of the window's grid (x a set check box, - a clear one,
nothing where the device lacks the function); the Device column gives the
source device's NMEA 2000 NAME in hexadecimal.
  --json            one JSON array of rows instead

capture: reads the configuration, then adds every sentence seen in the
traffic for S seconds (or until interrupted) to the routing table as the
window's Capture button does, and writes the table as the "Routing" section
of a configuration file to FILE or standard output. An existing FILE keeps
its other sections, so that `tvlctl write FILE` stores the captured routes.
TAG blocks (option "TAG Blocks") tell each sentence's input. A device with
NMEA 2000 has its bus scanned meanwhile, as by `n2k list`: a route captured
from a bus address gets the NAME of the device that claimed that address.
Not available with --udp-all.
)";

} // namespace

// Builds a new QString on each call; nothing is cached.
QString HelpText(TCliRequest::Command command)
{
    // There is no default branch, so with every enumerator named, a compiler that warns on
    // unhandled enumerators flags a new command without a case. None breaks out and falls to the
    // overview below.
    switch (command) {
    case TCliRequest::Ports: return QString::fromUtf8(Ports);
    case TCliRequest::Monitor: return QString::fromUtf8(Monitor);
    case TCliRequest::Identify: return QString::fromUtf8(Identify);
    case TCliRequest::Read: return QString::fromUtf8(Read);
    case TCliRequest::Write: return QString::fromUtf8(Write);
    case TCliRequest::Send: return QString::fromUtf8(Send);
    case TCliRequest::Firmware: return QString::fromUtf8(Firmware);
    case TCliRequest::WiFi: return QString::fromUtf8(WiFi);
    // The one text not held in this file; it comes from the network module's header.
    case TCliRequest::NetModule: return NetModuleHelp();
    case TCliRequest::N2K: return QString::fromUtf8(N2K);
    // These three cases fall through to one return, so all three commands print the same text.
    case TCliRequest::Routes:
    case TCliRequest::Modbus:
    case TCliRequest::Mobs: return QString::fromUtf8(Tables);
    case TCliRequest::None: break;
    }
    // Reached by None and by any value without a case.
    return QString::fromUtf8(Overview);
}
