fi = open("data.txt", "r", encoding="utf-8")
fo = open("result.txt", "w", encoding="utf-8")
best, best_avg = "", -1
for line in fi:
    parts = line.strip().split(",")
    if len(parts) < 4:
        continue
    avg = sum(int(x) for x in parts[1:4]) / 3
    fo.write("{},{:.1f}\n".format(parts[0], avg))
    if avg > best_avg:
        best, best_avg = parts[0], avg
fi.close()
fo.close()
print(best)
