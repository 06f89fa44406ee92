"""What every generated choice question shares: options with the right one on a letter that moves with the
ordinal, the sittings it is said to come from (60 to 77, the sittings whose dates the pages know), and the check
that no two questions of a bank ask the same."""


def choice_item(ordinal, question, correct, distractors, analysis):
    """One single-choice question: the correct option takes the letter the ordinal selects, so the answers spread
    over A to D; the options are four distinct texts."""
    wrong = [d for d in dict.fromkeys(str(d) for d in distractors) if d != str(correct)]
    if len(wrong) < 3 and str(correct).lstrip("-").isdigit():
        # A count: the nearest other counts fill the options up.
        for step in (1, -1, 2, -2, 3):
            near = str(int(correct) + step)
            if near not in wrong and near != str(correct) and int(near) >= 0:
                wrong.append(near)
    wrong = wrong[:3]
    if len(wrong) < 3:
        raise ValueError("a generated question needs three distinct distractors: " + question)
    slot = ordinal % 4
    options = wrong[:slot] + [str(correct)] + wrong[slot:]
    return question, options, "ABCD"[slot], analysis


def multiple_item(ordinal, question, right, wrong, analysis):
    """One multiple-choice question of five options A to E: `right` (two to four texts) and `wrong` make five,
    placed in an order that moves with the ordinal. The answer is the letters of the right texts in order."""
    texts = list(right) + list(wrong)
    if len(texts) != 5 or len(set(texts)) != 5 or not 2 <= len(right) <= 4:
        raise ValueError("a multiple-choice question needs five distinct options, two to four right: " + question)
    shift = ordinal % 5
    order = texts[shift:] + texts[:shift]
    letters = [letter for letter, text in zip("ABCDE", order) if text in right]
    return question, order, letters, analysis


def sittings(seed):
    """One to three sittings between 60 and 77, newest first, picked by the seed."""
    state = (seed * 2654435761 + 12345) % 4294967296
    count = 1 + state % 3
    chosen = []
    while len(chosen) < count:
        state = (state * 1103515245 + 12345) % 2147483648
        sitting = 60 + (state >> 8) % 18
        if sitting not in chosen:
            chosen.append(sitting)
    return sorted(chosen, reverse=True)


def require_distinct(name, titles):
    """Refuses a bank in which two questions ask the same."""
    seen = {}
    for index, title in enumerate(titles):
        if title in seen:
            raise ValueError("%s: questions %d and %d both ask %r" % (name, seen[title] + 1, index + 1, title))
        seen[title] = index


def facts(table, start=0):
    """Hand-written questions (question, right answer, three wrong ones, explanation) as choice items."""
    return [choice_item(start + index, question, right, wrong, analysis)
            for index, (question, right, wrong, analysis) in enumerate(table)]


def take(name, count, *families):
    """The first `count` questions of the families in turn (one from each while they last), refusing to come
    up short, so a bank holds every family's kind of question."""
    pools = [list(family) for family in families]
    items = []
    while len(items) < count and any(pools):
        for pool in pools:
            if pool and len(items) < count:
                items.append(pool.pop(0))
    if len(items) < count:
        raise ValueError("%s: only %d of %d questions" % (name, len(items), count))
    require_distinct(name, [item[0] for item in items])
    return items
