/*
 * Returns the full usage text: every command, its options and the exit codes.
 */
#include "cli/Commands.h"

// The exit codes listed here are written by hand, while the commands return ExitCode constants. A
// change to either must be made in both so the two agree.
QString helpText()
{
    // A raw string literal that is never passed to arg(), so "{port}" and the percent-encoded
    // "%2F" in the sample URL print exactly as typed. Text belongs between the R"( and )" markers
    // only.
    return QStringLiteral(R"(Usage: velka-cli COMMAND [OPTIONS] [FILE]

Configures Velka radio I/O modules from a terminal, one or several at a time, with the
same sequences on the wire as the configuration tool's windows.

Commands:
  ports                       COM1 to COM4 and the devices they lead to, and the
                              maker's USB adapters attached (serial number, device).
  read --port P -o FILE.VMC   Wake the module, read its configuration and save it as a
                              configuration file; prints firmware version, serial number,
                              date code, customer and the date of the last configuration.
                              With several ports, write {port} in the file name: it is
                              replaced by each port's name (read -p COM1 -p COM2 -o
                              unit-{port}.VMC).
  write --port P FILE.VMC     Program the module as "Gerät programmieren" does: read it
                              first (its factory and calibration words are kept), write,
                              verify every word, restart. Succeeds only on a clean verify.
  diff --port P FILE.VMC      Read the module and list the words in which it differs from
                              the file: address, setting, file value, module value.
                              Factory and calibration words (0..29) and the checksum
                              (255) are left out: a write keeps the module's own. The
                              module's words are compared as it sent them, also those
                              the consistency rules would change (so diff reports them,
                              exit 5, where earlier versions said no difference).
  firmware --port P FILE.qvx  Update the firmware: boot command, the bootloader's start
                              window, all rows, restart. A file the update window refuses
                              is refused here too, before any module is touched.
  qvx-info FILE.qvx           Show a firmware file: header, start address, instructions,
                              rows and pages to write, checksum good or bad.
  report FILE.VMC -o OUT.pdf  The configuration report of a file as PDF (or -o OUT.html):
                              station role and addresses, radio parameters, RS485,
                              extension channels, the 36 outputs, the image checksum.
                              Of an installation plan (PLAN.VMA): a first page with the
                              shared settings, the stations and the findings, then a
                              page per station.
  plan check PLAN.VMA         Check an installation plan across its stations: shared
                              settings that differ, radio addresses of stations that are
                              or are not in the plan, outputs, status functions and
                              analogue sources that name a station not in the plan or an
                              extension input its station lacks. One line per finding,
                              Fehler or Hinweis; exit 5 when there is a Fehler.
  plan from A.VMC B.VMC ... -o PLAN.VMA [--name NAME] [--comment TEXT]
                              A plan from configuration files, each the station of its
                              role (two files of one role are refused, exit 3). Prints the
                              findings; exit 5 when there is a Fehler (the plan is written
                              all the same).
  write --plan PLAN.VMA --station S --port P
                              Program the module with station S (Master, Slave1..Slave4)
                              of the plan. The module is read first: one of another role
                              or system ID is refused with exit 2, unless --force.
  diff --plan PLAN.VMA --port P
                              Which station of the plan the module is, by its role, and
                              where it differs from it; exit 5 when it differs, and when
                              its system ID is another ("gehört nicht zur Anlage").
  recipe -o LINE.recipe --name NAME [--firmware F.qvx] [--config C.VMC]
                              Write a production recipe: what a station does to every
                              module. Both files are checked as the windows check them
                              and stamped with their SHA-256; their paths are kept
                              relative to the recipe's folder. A station refuses the
                              recipe once a file has changed.
  station LINE.recipe --slot NAME=PORT ...
                              Run a production station: one slot per fixture, each
                              polling its port about once a second. A module put in
                              gets the recipe's unit (identify, firmware, configuration
                              with verify, radio check, restart); the slot then waits
                              until it is taken out. Every unit is recorded in the
                              journal before it starts and when it ends. Ctrl+C: no new
                              unit starts, running ones finish; a second Ctrl+C aborts
                              them (recorded as ABORTED).
  journal FILE|URL [--since DATE|DATETIME] [--export csv|jsonl|junit -o OUT]
                              The yield of a station's journal (or a line's, on a
                              server): units, PASS/FAIL, first-pass and final yield,
                              failures by step and reason, per station and per slot,
                              units per hour, time per unit; exports the attempts as
                              CSV, JSON Lines (OpenHTF test records) or JUnit XML.
                              DATE is YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time.
                              Never changes the journal.
  journal init FILE|URL       Make the journal's tables in an empty database (on a
                              server: an administrator's role, once per line).
  journal migrate FILE|URL    Bring a journal of an older version up to date, in one
                              transaction. A station refuses a server journal that
                              is missing or older until this is done.

Recipe options:
      --skip-same-firmware    no update for a module that runs the file's version
      --retry-firmware        try the firmware step once more after it failed
      --require-order         no unit starts until the station has a work order
      --rssi-min DBM --rssi-max DBM [--rssi-readings N]
                              a radio check: the median of N readings (default 3) of
                              the fixture's transmitter within the limits, inclusive
      --normal-timing         the normal timing (default: the fast one)
      --read-attempts N       how often the first read is tried (default 3)
      --absence-s S           how long a fixture is silent before its next unit
                              (default 5)

Station options:
      --slot NAME=PORT        a fixture's slot and its port (as --port takes it);
                              bind serial devices to the hub's sockets with
                              /dev/serial/by-path/... Two slots on one device are refused.
      --journal FILE|URL      the SQLite journal (default: journal.sqlite in the
                              user's data folder), on a local disk; or a line's
                              journal on a PostgreSQL server:
                              postgresql://[USER@]HOST[:PORT]/DATABASE, a Unix
                              socket's folder percent-encoded as HOST
                              (postgresql://%2Fvar%2Frun%2Fpostgresql/velka). No
                              password in the URL: libpq reads ~/.pgpass, PGPASSFILE
                              or PGPASSWORD. While the server is away, records wait
                              in a spool in the data folder and are sent when it is
                              back.
      --station NAME          recorded with every unit (default: the host name); one
                              name runs once on a journal
      --operator NAME, --order WORK-ORDER
                              recorded with every unit
      --start auto|manual     manual: a slot starts its module on Enter (default auto)
      --units N               end after N units
      --json                  one JSON object per event

Options:
  -p, --port P     The module's port: COM1..COM4 (as the tool maps them; VELKA_COM1..
                   VELKA_COM4 name other devices), a device path such as /dev/ttyUSB0,
                   or usb:SERIAL for the maker's USB adapter. Give it several times to
                   work on several modules at once, each on its own link.
  -o, --output F   read: the file to save; report: the PDF or HTML file; recipe: the
                   recipe file.
  -y, --yes        write, firmware: do not ask. Without a terminal they refuse to run
                   unless --yes is given.
      --plan F     write, diff: an installation plan (*.VMA) instead of a file.
      --station S  write --plan: the station to write (Master, Slave1..Slave4).
      --force      write --plan: write also into a module of another role or
                   system ID.
      --fast       read, write, diff, firmware: judge each reply as soon as it is
                   whole and intact instead of after 100 ms of silence on the line.
                   Faulty replies still get the full wait and the same verdict. Meant
                   for a production line with a known module firmware; check a new
                   firmware on one module first (firmware --fast, then diff).
      --json       One JSON object per port (or per port listed) on standard output,
                   with the outcome and the values read; progress, if any, goes to a
                   terminal on standard error.
  -h, --help       This text.
      --version    The program's version.

Every port ends with one line: port, outcome, time, message. Errors are the tool's own
texts where it has them ("timeout", "fehlerhafte Checksumme in Antwort von Gerät").

Exit codes:
  0  every port succeeded (diff: no difference)
  1  communication failed: no answer (timeout), a faulty reply, a port that is missing
     or cannot be opened, a bootloader error reply
  2  usage: wrong arguments, or write/firmware not confirmed; write --plan: the
     module has another role or system ID than the station (without --force)
  3  the file cannot be read, is not a valid file, is refused, or cannot be saved
  4  verify mismatch: the module holds other words than were written
  5  diff: the file and the module differ, or the module is no station of the
     plan; plan check, plan from: the plan has a Fehler
station: 0 every unit passed, 1 a unit did not pass, 2 usage, 3 the recipe, one of its
files or the journal (also a journal that failed while the station ran).
With several ports the exit code is that of the first port (in the order given) that did
not succeed.
)");
}
