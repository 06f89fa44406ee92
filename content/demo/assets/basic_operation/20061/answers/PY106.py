c = float(input())
f = c * 1.8 + 32
print("{:.2f}".format(f))
