# The guest's second 16550 (ttyS1) as COM2. The first simulator loops its demo from boot on, so
# the first scans find the port as the kernel left it after boot (cooked, echoing) with the panel
# talking; the ones that come back after it replay the demo from the first frame on (for the
# watch compared with the host's), then from the moment they start (for a watch across a gap).
export ZR8_COM2=/dev/ttyS1

# The port's first open since boot, by a scan; then the same demo from a new simulator, so that
# what each simulator received tells the first open from the later ones.
check first-scan zr8-monitor --list
uart_action uart-away
uart_action uart-back
# Scans and short opens, each of which must send the panel nothing.
mark begin scans
i=0
while [ $i -lt 20 ]; do
    timeout 60 zr8-monitor --list 2>&1
    i=$((i + 1))
done
mark end scans rc=0
mark begin opens
i=0
while [ $i -lt 20 ]; do
    timeout 60 zr8-monitor COM2 --json --duration 0.5 > /dev/null 2>&1
    echo "rc=$?"
    i=$((i + 1))
done
mark end opens rc=0

uart_action uart-away
uart_action uart-back
# The --send frame starts the demo, after the monitor has opened and purged the port.
check demo-watch zr8-monitor COM2 --send "hobbs off" --json --duration 15
check send zr8-monitor COM2 --send "trim on 3" --send "gear left=red nose=green"
check coverage zr8-monitor COM2 --coverage --timeout 60

# The simulator goes away mid-watch and a new one comes back on the same line.
zr8-monitor COM2 --json --duration 40 > /tmp/gap.out 2> /tmp/gap.err &
gap=$!
gap_start=$(uptime_cs)
# The panel has been seen (a switch reported) before it goes: a count of lines is not enough,
# since the mainboard's identification and the health lines come while the demo may be quiet.
wait_until 30 grep -q '"event":"slot"' /tmp/gap.out || mark note "no slot before the simulator went"
uart_action uart-away
sleep 4
mark note "while away: $(wc -l < /tmp/gap.out) lines"
uart_action uart-back
mark begin gap-watch
stop_within 90 $gap
mark end gap-watch $stopped cs=$(($(uptime_cs) - gap_start))
mark begin gap-watch-output
cat /tmp/gap.out
echo "stderr:"
cat /tmp/gap.err
mark end gap-watch-output rc=0
check list-after-gap zr8-monitor --list
