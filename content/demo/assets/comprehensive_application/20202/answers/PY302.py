fi = open("sales.txt", "r", encoding="utf-8")
rows = []
for line in fi:
    parts = line.strip().split(",")
    if len(parts) == 2:
        rows.append((parts[0], int(parts[1])))
fi.close()
total = sum(v for _, v in rows)
avg = total / len(rows)
print("总额:{}".format(total))
print("平均:{:.2f}".format(avg))
fo = open("high.txt", "w", encoding="utf-8")
for month, v in rows:
    if v > avg:
        fo.write(month + "\n")
fo.close()
