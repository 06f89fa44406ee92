words = input().split()
counts = {}
for w in words:
    counts[w] = counts.get(w, 0) + 1
items = sorted(counts.items(), key=lambda item: item[1], reverse=True)
for w, c in items[:3]:
    print("{}:{}".format(w, c))
