"""How bench/performance-report sums up its figures: medians with their spread, verdicts against
a target, same-run ratios, and the figures of the report the last run wrote."""
import re
import statistics


def spread(values, digits=2):
    """The median and the min–max of the values."""
    if not values:
        return "no figure"
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")


def verdict(values, inside, failures=0):
    """met: every value inside; within noise: the median inside, the spread not; else MISSED,
    as also when a run failed or there is no figure."""
    if failures or not values:
        return "MISSED"
    if all(inside(value) for value in values):
        return "met"
    return "within noise" if inside(statistics.median(values)) else "MISSED"


def failures_note(failures, total):
    return f"; {failures} of {total} runs failed their check" if failures else ""


def cpu_ms(runs):
    return [run["cpu_time"] for run in runs]


def real_ms(runs):
    return [run["real_time"] for run in runs]


def mb_per_second(runs):
    return [run["bytes_per_second"] / 1e6 for run in runs if "bytes_per_second" in run]


def paired_ratios(top, bottom):
    """Repetition i of one over repetition i of the other: the ratio's own spread."""
    return [a / b for a, b in zip(top, bottom) if b > 0]


def fetch_ratios(http, body, top, bottom, figure):
    """Repetition by repetition, the median of one program's fetches over the other's; a
    repetition in which either has no fetch gives no ratio (its failures are counted)."""
    return [statistics.median(a) / statistics.median(b)
            for a, b in zip(http.fetches.get((body, top, figure), []),
                            http.fetches.get((body, bottom, figure), []))
            if a and b and statistics.median(b) > 0]


def named(runs, prefix):
    """The runs of the benchmark whose name starts with the prefix (the rest of a name tells its
    settings, such as a minimum time)."""
    return next((group for name, group in runs.items() if name.startswith(prefix)), [])


def growth(runs, small, large):
    if small not in runs or large not in runs:
        return float("nan")
    return statistics.median(cpu_ms(runs[large])) / statistics.median(cpu_ms(runs[small]))


# ---- the rounds -------------------------------------------------------------------------------


def last_round_targets(report):
    """The figures of the targets table of the report the last run wrote, by figure: its median
    and its same-run ratio's median, each with what it is of; nothing for a figure it lacked."""
    try:
        with open(report) as file:
            lines = file.read().splitlines()
    except OSError:
        return {}
    figures = {}
    for line in lines[lines.index("## Targets") + 1:] if "## Targets" in lines else []:
        if line.startswith("## "):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) < 5 or cells[0] in ("figure", "---"):
            continue
        median = re.match(r"[0-9.]+", cells[1])
        ratio = re.match(r"(.*?:\s*)?([0-9.]+)", cells[2])
        figures[cells[0]] = "; ".join(
            part for part in (median.group(0) if median else "",
                              ((ratio.group(1) or "") + ratio.group(2)) if ratio else "") if part)
    return figures
